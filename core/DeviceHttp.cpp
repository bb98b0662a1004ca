#include "DeviceHttp.h"
#include "DeviceAddress.h"
#include "DeviceLink.h"
#include "Sipura.h"

#include <optional>

namespace http = boost::beast::http;

namespace {

constexpr std::string_view Accept = "text/html, */*";
constexpr std::string_view UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
// An empty user name and an empty password: Base64 of ":".
constexpr std::string_view EmptyBasicCredentials = "Basic Og==";
// How long the body of a refused answer is still read before giving up on it.
constexpr auto DiscardTime = std::chrono::seconds(2);

std::string_view View(boost::beast::string_view text)
{
    return {text.data(), text.size()};
}

// One header line, left out when it has no value.
void AddLine(std::string& head, std::string_view name, std::string_view value)
{
    if (value.empty())
        return;
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
}

// A "WWW-Authenticate" value whose scheme is Basic.
bool IsBasicChallenge(std::string_view value)
{
    std::string_view scheme = value.substr(0, value.find_first_of(" ,"));
    return SameText(scheme, "Basic");
}

} // namespace

TDeviceHttp::TDeviceHttp()
    : Link(std::make_unique<TDeviceLink>())
{
}

TDeviceHttp::~TDeviceHttp() = default;

std::string TDeviceHttp::Fetch(const std::string& address)
{
    return Get("http://" + address + "/admin/advanced");
}

void TDeviceHttp::Send(const std::string& address, const std::string& body)
{
    Post("http://" + address + "/admin/asipura.spa", body);
}

std::string TDeviceHttp::Get(const std::string& url)
{
    TDeviceUrl where = ParseDeviceUrl(url);
    std::string head = RequestHead("GET", where, "1.1", SendMade ? "keep-alive" : "", "");
    return Exchange(where, head, {}, false);
}

void TDeviceHttp::Post(const std::string& url, const std::string& body)
{
    TDeviceUrl where = ParseDeviceUrl(url);
    SendMade = true;
    // A send always starts on a fresh connection.
    Link->Close();
    std::string head = RequestHead("POST", where, "1.0", "keep-alive", std::to_string(body.size()));
    Exchange(where, head, body, true);
}

// The request line and the header lines in their fixed order, each only
// when it has a value, and the empty line that ends the head.
std::string TDeviceHttp::RequestHead(std::string_view method, const TDeviceUrl& url, std::string_view version,
                                     std::string_view connection, std::string_view contentLength) const
{
    std::string head;
    head += method;
    head += ' ';
    head += url.Target;
    head += " HTTP/";
    head += version;
    head += "\r\n";
    AddLine(head, "Connection", connection);
    AddLine(head, "Content-Length", contentLength);
    AddLine(head, "Host", url.Port == 80 ? url.Host : url.Host + ":" + std::to_string(url.Port));
    AddLine(head, "Accept", Accept);
    AddLine(head, "User-Agent", UserAgent);
    AddLine(head, "Authorization", BasicChallenged ? EmptyBasicCredentials : "");
    AddLine(head, "Cookie", Cookies.Header(url.Host, url.Target, TCookieJar::TClock::now()));
    head += "\r\n";
    return head;
}

std::string TDeviceHttp::Exchange(const TDeviceUrl& url, const std::string& head, std::string_view body, bool isSend)
{
    try {
        Link->Begin(ExchangeTimeout);
        bool reused = Link->IsOpenTo(url);
        if (!reused)
            Link->Connect(url, ConnectTimeout);
        if (!Link->Request(head, body, IdleTimeout)) {
            // The device closed the connection kept from an earlier exchange
            // meanwhile: once more on a new one.
            if (!reused)
                throw DeviceError("The device closed the connection without answering");
            Link->Connect(url, ConnectTimeout);
            if (!Link->Request(head, body, IdleTimeout))
                throw DeviceError("The device closed the connection without answering");
        }

        // Interim "100" answers are skipped; cookies and challenges count in
        // every answer.
        std::optional<TAnswer> answer;
        do {
            answer.emplace();
            Link->ReadHead(*answer, IdleTimeout);
            const auto& header = answer->get();
            for (const auto& field : header) {
                if (field.name() == http::field::set_cookie)
                    Cookies.Store(url.Host, View(field.value()), TCookieJar::TClock::now());
                if (field.name() == http::field::www_authenticate && header.result_int() == 401
                    && IsBasicChallenge(View(field.value())))
                    BasicChallenged = true;
            }
        } while (answer->get().result_int() == 100);
        if (Link->RequestCutShort())
            throw DeviceError("The device answered before it had taken the whole request");

        const auto& header = answer->get();
        unsigned status = header.result_int();
        if (status < 200 || status > 299 || header.count(http::field::location) > 0) {
            Link->DiscardBody(*answer, DiscardTime);
            throw DeviceError("The device answered with status " + std::to_string(status));
        }
        Link->ReadBody(*answer, IdleTimeout);

        // A fetch keeps the connection unless the device says "close", a
        // send only when it says "keep-alive".
        std::string_view connection = View(header[http::field::connection]);
        bool keepOpen = isSend ? SameText(connection, "keep-alive") : !SameText(connection, "close");
        if (!keepOpen || Link->HasLeftover())
            Link->Close();
        return std::move(answer->get().body());
    } catch (...) {
        Link->Close();
        throw;
    }
}
