#include "device/DeviceHttp.h"
#include "device/DeviceAddress.h"
#include "device/DeviceLink.h"
#include "device/PostTarget.h"
#include "config/Sipura.h"

#include <optional>

namespace http = boost::beast::http;

namespace {

// Cookies are kept by host and port: two adapters behind one address (port
// forwards of a router) are two sites with sessions of their own.
std::string CookieSite(const TDeviceUrl& url)
{
    return url.Host + ":" + std::to_string(url.Port);
}

constexpr std::string_view Accept = "text/html, */*";
constexpr std::string_view UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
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

// The address part of "http://" + address + target.
std::string AddressOf(const std::string& url, const TDeviceUrl& where)
{
    constexpr std::size_t Scheme = 7;
    return url.substr(Scheme, url.size() - Scheme - where.Target.size());
}

} // namespace

TDeviceHttp::TDeviceHttp()
    : Link(std::make_unique<TDeviceLink>())
{
}

TDeviceHttp::~TDeviceHttp() = default;

std::string TDeviceHttp::Fetch(const std::string& address, std::string_view pagePath)
{
    return Run("GET", PageUrl(address, pagePath), {}, NormalAddress(address));
}

void TDeviceHttp::Send(const std::string& address, const std::string& body)
{
    Run("POST", DefaultPostUrl(address), body, NormalAddress(address));
}

void TDeviceHttp::SendTo(const std::string& address, const std::string& url, const std::string& body)
{
    Run("POST", url, body, NormalAddress(address));
}

std::string TDeviceHttp::Get(const std::string& url)
{
    return Run("GET", url, {}, AddressOf(url, ParseDeviceUrl(url)));
}

void TDeviceHttp::Post(const std::string& url, const std::string& body)
{
    Run("POST", url, body, AddressOf(url, ParseDeviceUrl(url)));
}

void TDeviceHttp::ForgetCredentials()
{
    Login.Forget();
}

void TDeviceHttp::Cancel()
{
    Link->Cancel();
}

void TDeviceHttp::Resume()
{
    Link->Resume();
}

// One request, repeated while a refusal is answered with new credentials.
std::string TDeviceHttp::Run(std::string_view method, const std::string& url, std::string_view body,
                             const std::string& address)
{
    TDeviceUrl where = ParseDeviceUrl(url);
    bool isSend = method == "POST";
    if (isSend)
        SendMade = true;
    Login.Begin();
    Link->Progress = Progress;
    for (;;) {
        std::string authorization = Login.Authorization(where, method);
        std::string head;
        if (isSend) {
            // A send always starts on a fresh connection.
            Link->Close();
            head = RequestHead("POST", where, "1.0", "keep-alive", std::to_string(body.size()), authorization);
        } else {
            head = RequestHead("GET", where, "1.1", SendMade ? "keep-alive" : "", "", authorization);
        }
        std::vector<THttpChallenge> challenges;
        if (auto answer = Exchange(where, head, body, isSend, challenges)) {
            Login.Accepted();
            return std::move(*answer);
        }
        if (!Login.Refused(challenges, Credentials, address, where))
            throw DeviceError("The device answered with status 401");
    }
}

// The request line and the header lines in their fixed order, each only
// when it has a value, and the empty line that ends the head.
std::string TDeviceHttp::RequestHead(std::string_view method, const TDeviceUrl& url, std::string_view version,
                                     std::string_view connection, std::string_view contentLength,
                                     std::string_view authorization) const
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
    AddLine(head, "Authorization", authorization);
    AddLine(head, "Cookie", Cookies.Header(CookieSite(url), url.Target, TCookieJar::TClock::now()));
    head += "\r\n";
    return head;
}

// Nothing for an answer 401, whose challenges are then in `challenges`.
std::optional<std::string> TDeviceHttp::Exchange(const TDeviceUrl& url, const std::string& head,
                                                 std::string_view body, bool isSend,
                                                 std::vector<THttpChallenge>& challenges)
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
                    Cookies.Store(CookieSite(url), View(field.value()), TCookieJar::TClock::now());
                if (field.name() == http::field::www_authenticate && header.result_int() == 401)
                    for (auto& challenge : ParseChallenges(View(field.value())))
                        challenges.push_back(std::move(challenge));
            }
        } while (answer->get().result_int() == 100);
        const auto& header = answer->get();
        unsigned status = header.result_int();
        // An answer that came before the device took the whole request can't
        // be a success; a refusal still counts, with its challenges.
        bool cutShort = Link->RequestCutShort();
        if (cutShort || status < 200 || status > 299 || header.count(http::field::location) > 0) {
            Link->DiscardBody(*answer, DiscardTime);
            if (status == 401)
                return std::nullopt;
            if (cutShort)
                throw DeviceError("The device answered before it had taken the whole request");
            // The path asked for, and the status with its standard words
            // (never the device's own), say what to set right.
            const auto reason = http::obsolete_reason(static_cast<http::status>(status));
            const std::string words(reason.data(), reason.size());
            throw DeviceError(url.Target + " answered " + std::to_string(status)
                              + (words == "<unknown-status>" ? "" : " " + words));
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
