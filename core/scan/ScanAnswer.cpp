#include "scan/ScanAnswer.h"

#include "compare/PageDetails.h"
#include "config/Sipura.h"
#include "device/DeviceLink.h"
#include "device/PageSettings.h"

#include <boost/asio/buffer.hpp>

#include <cstring>

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The longest answer, head and page, the scan takes.
constexpr std::size_t MaxAnswer = TDeviceLink::MaxHead + TAdapterScan::MaxPage;

} // namespace

TScanAnswer::TVerdict TScanAnswer::Take(std::string_view bytes)
{
    if (Verdict != TVerdict::More)
        return Verdict;
    if (bytes.size() > MaxAnswer - Buffer.size())
        return Verdict = TVerdict::NoAdapter;
    // An empty read (the peer closed) adds nothing, and has no bytes to copy.
    if (!bytes.empty()) {
        auto room = Buffer.prepare(bytes.size());
        std::memcpy(room.data(), bytes.data(), bytes.size());
        Buffer.commit(bytes.size());
    }
    try {
        return Verdict = Go();
    } catch (const std::exception&) {
        // An unreadable answer: no adapter's.
        return Verdict = TVerdict::NoAdapter;
    }
}

TScanAnswer::TVerdict TScanAnswer::Closed()
{
    if (Verdict != TVerdict::More)
        return Verdict;
    if (!Answer || !Answer->is_header_done())
        return Verdict = TVerdict::NoAdapter;
    beast::error_code ec;
    Answer->put_eof(ec);
    if (ec)
        return Verdict = TVerdict::NoAdapter;
    try {
        return Verdict = Judge();
    } catch (const std::exception&) {
        return Verdict = TVerdict::NoAdapter;
    }
}

// Goes on with what has arrived: the answer's head, then its body.
TScanAnswer::TVerdict TScanAnswer::Go()
{
    while (!Answer) {
        const std::string_view bytes(static_cast<const char*>(Buffer.data().data()), Buffer.size());
        const std::size_t length = AnswerHeadLength(bytes);
        if (length == 0)
            return TVerdict::More;
        const std::string head = NormalAnswerHead(bytes.substr(0, length));
        Buffer.consume(length);
        Answer.emplace();
        Answer->header_limit(static_cast<std::uint32_t>(head.size()));
        Answer->body_limit(TAdapterScan::MaxPage);
        Answer->eager(true);
        beast::error_code ec;
        Answer->put(boost::asio::buffer(head), ec);
        if (ec || !Answer->is_header_done())
            return TVerdict::NoAdapter;
        const unsigned status = Answer->get().result_int();
        if (status / 100 == 1) {
            // An interim answer: the real one follows.
            if (++Interim > TDeviceLink::MaxInterim)
                return TVerdict::NoAdapter;
            Answer.reset();
            continue;
        }
        if (status == 401)
            return TVerdict::Login;
        // Taken as a fetch takes it: success without a redirect.
        if (status / 100 != 2 || Answer->get().count(http::field::location) > 0)
            return TVerdict::NoAdapter;
    }
    if (Buffer.size() > 0) {
        beast::error_code ec;
        const std::size_t used = Answer->put(Buffer.data(), ec);
        Buffer.consume(used);
        if (ec && ec != http::error::need_more)
            return TVerdict::NoAdapter;
    }
    return Answer->is_done() ? Judge() : TVerdict::More;
}

// The page holds settings: an adapter, and what the page names.
TScanAnswer::TVerdict TScanAnswer::Judge()
{
    TSipura page;
    try {
        ReadPageSettings(page, std::move(Answer->get().body()));
    } catch (const std::exception&) {
        return TVerdict::NoAdapter;
    }
    const TPageDetails details = ReadPageDetails(page);
    Adapter.State = TFoundState::Adapter;
    Adapter.Product = details.ProductName;
    Adapter.Software = details.SoftwareVersion;
    Adapter.Mac = details.MacAddress;
    if (!VoicePageNote(page.Data, PagePath).empty())
        Adapter.VoicePage = VoicePagePath;
    return TVerdict::Adapter;
}
