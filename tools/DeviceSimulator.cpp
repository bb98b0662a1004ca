// dovrani-simulator: a stand-in for the adapter's web administration on
// 127.0.0.1 (or another loopback address), for trying Dovrani without an
// adapter.
//
//   dovrani-simulator PORT [PAGE-FILE] [--bind ADDRESS] [--model phone|two-port|router]
//                     [--status CODE] [--delay MS] [--close]
//                     [--restart MS] [--ignore NAME]... [--mac HEX]
//                     [--password P [--auth basic|digest] [--stale-after N] [--digest-no-qop]]
//                     [--restart-ms MS] [--firmware-change VERSION:FIELD[=VALUE]]...
//                     [--request-log FILE] [--software VERSION]
//
// It serves the advanced administration page laid out as the model's and
// takes uploads where that page's form posts, nowhere else: the phone (the
// default) at "/admin/advanced" and "/admin/asipura.spa", the two-port
// adapter at "/admin/advanced" and "/admin/linksys.pbp", the router at
// "/admin/voice/advanced" and "/admin/voice/bsipura.spa" (its own network
// page, at "/admin/advanced", takes none). PORT 0 takes any free port; the
// port is printed on the first line of the output once the simulator
// listens. --bind listens on another address of 127.0.0.0/8, so that a few
// simulators on one port stand for a small network on one machine.
//
// A GET of "/admin/resync?URL" is answered at once and then, as the adapter
// does, the profile at URL (percent-escapes undone, "$MA" made the MAC
// address in lower case) is fetched and applied by setting name; only
// "http://" URLs are fetched here, and what goes wrong is printed on
// standard error. Each model shows the MAC address --mac gives (its own
// without it: 000E08123456, 0018F8654321, 001310ABCDEF).
//
// A GET of "/admin/upgrade?URL" fetches the firmware image at URL (only
// "http://" on a loopback address) and takes it when its first line is
// "firmware PRODUCT VERSION" for the simulator's own product, as the
// adapter takes only its own model's image; any other image, an image that
// can't be fetched and an "Upgrade Enable" of "no" are refused with an
// error status. Once the answer is sent the simulator restarts: it drops
// every connection for --restart-ms (1000 by default), then shows VERSION
// as its software, with each --firmware-change for VERSION made (FIELD set
// to VALUE, added when the page lacks it, or dropped without "=VALUE"). A
// GET of "/admin/reboot" restarts it the same way. --software sets the
// version it runs at first. --request-log appends the request line of
// every request taken to FILE.
#include "AdapterPage.h"
#include "SimulatedDevice.h"
#include "SimulatedLogin.h"
#include "device/DeviceHttp.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How the simulator misbehaves, to try the failure paths.
struct TOptions {
    unsigned short Port = 0;
    net::ip::address_v4 Bind = net::ip::address_v4::loopback();
    std::string PageFile;
    unsigned Status = 0;                  // answer every request with this code
    std::chrono::milliseconds Delay{0};   // wait this long before each answer
    bool Close = false;                   // close each connection instead of answering
    std::chrono::milliseconds Restart{0}; // after an upload, drop connections this long
    TNameSet Ignore;                      // fields an upload leaves as they are
    std::shared_ptr<TSimulatedLogin> Login; // the login asked for, when a password is set
    TAdapterModel Model = TAdapterModel::Phone;
    std::string Mac;                      // the model's own when empty
    std::chrono::milliseconds RestartAfterUpgrade{1000}; // a firmware upgrade's or a reboot's restart
    std::vector<TFirmwareChange> FirmwareChanges;
    std::string RequestLog;               // where each request line is appended; none when empty
    std::string Software;                 // the version run at first; the model's own when empty
};

// When the restart after the last upload ends; connections are dropped
// unanswered until then.
std::atomic<std::chrono::steady_clock::time_point> RestartEnds{};

bool Restarting()
{
    return std::chrono::steady_clock::now() < RestartEnds.load();
}

constexpr const char* UsageText =
    "usage: dovrani-simulator PORT [PAGE-FILE] [--bind ADDRESS] [--model phone|two-port|router]\n"
    "                         [--status CODE] [--delay MS] [--close]\n"
    "                         [--restart MS] [--ignore NAME]... [--mac HEX]\n"
    "                         [--password P [--auth basic|digest] [--stale-after N] [--digest-no-qop]]\n"
    "                         [--restart-ms MS] [--firmware-change VERSION:FIELD[=VALUE]]...\n"
    "                         [--request-log FILE] [--software VERSION]\n";

// A mistake on the command line: the usage on standard error, exit 2.
[[noreturn]] void Usage()
{
    std::cerr << UsageText;
    std::exit(2);
}

unsigned long Number(const char* text, unsigned long max)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value > max)
        Usage();
    return value;
}

TAdapterModel ModelNamed(const std::string& name)
{
    if (name == "phone")
        return TAdapterModel::Phone;
    if (name == "two-port")
        return TAdapterModel::TwoPort;
    if (name == "router")
        return TAdapterModel::Router;
    Usage();
}

// Twelve hex digits, as the adapter shows its MAC address.
std::string MacOption(const std::string& text)
{
    if (text.size() != 12 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Usage();
    return text;
}

// "VERSION:FIELD=VALUE" or "VERSION:FIELD".
TFirmwareChange FirmwareChangeOption(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        Usage();
    TFirmwareChange change;
    change.Version = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    const auto equals = rest.find('=');
    change.Field = rest.substr(0, equals);
    if (equals != std::string::npos)
        change.Value = rest.substr(equals + 1);
    if (change.Field.empty())
        Usage();
    return change;
}

// An address of 127.0.0.0/8: the simulator is never reachable from
// elsewhere.
net::ip::address_v4 LoopbackAddress(const char* text)
{
    boost::system::error_code ec;
    auto address = net::ip::make_address_v4(text, ec);
    if (ec || !address.is_loopback()) {
        std::cerr << "dovrani-simulator: --bind takes an address of 127.0.0.0/8: " << text << "\n";
        std::exit(2);
    }
    return address;
}

TOptions ReadOptions(int argc, char** argv)
{
    // Asked for: the usage on standard output, exit 0.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << UsageText << "\nStands in for a Sipura adapter's web administration on 127.0.0.1:PORT\n"
                                      "(0: any free port), printing \"Listening on ADDRESS:PORT\" once it listens.\n"
                      << std::flush;
            std::exit(0);
        }
    if (argc < 2)
        Usage();
    TOptions options;
    std::optional<std::string> password;
    std::string auth = "digest";
    unsigned long staleAfter = 0;
    bool qop = true;
    options.Port = static_cast<unsigned short>(Number(argv[1], 65535));
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--status" && i + 1 < argc)
            options.Status = static_cast<unsigned>(Number(argv[++i], 999));
        else if (arg == "--delay" && i + 1 < argc)
            options.Delay = std::chrono::milliseconds(Number(argv[++i], 3600000));
        else if (arg == "--close")
            options.Close = true;
        else if (arg == "--bind" && i + 1 < argc)
            options.Bind = LoopbackAddress(argv[++i]);
        else if (arg == "--model" && i + 1 < argc)
            options.Model = ModelNamed(argv[++i]);
        else if (arg == "--restart" && i + 1 < argc)
            options.Restart = std::chrono::milliseconds(Number(argv[++i], 3600000));
        else if (arg == "--ignore" && i + 1 < argc)
            options.Ignore.insert(argv[++i]);
        else if (arg == "--mac" && i + 1 < argc)
            options.Mac = MacOption(argv[++i]);
        else if (arg == "--password" && i + 1 < argc)
            password = argv[++i];
        else if (arg == "--auth" && i + 1 < argc && (std::string(argv[i + 1]) == "basic" || std::string(argv[i + 1]) == "digest"))
            auth = argv[++i];
        else if (arg == "--stale-after" && i + 1 < argc)
            staleAfter = Number(argv[++i], 1000000);
        else if (arg == "--restart-ms" && i + 1 < argc)
            options.RestartAfterUpgrade = std::chrono::milliseconds(Number(argv[++i], 3600000));
        else if (arg == "--firmware-change" && i + 1 < argc)
            options.FirmwareChanges.push_back(FirmwareChangeOption(argv[++i]));
        else if (arg == "--request-log" && i + 1 < argc)
            options.RequestLog = argv[++i];
        else if (arg == "--software" && i + 1 < argc && *argv[i + 1] != '\0')
            options.Software = argv[++i];
        else if (arg == "--digest-no-qop")
            qop = false;
        else if (arg.rfind("--", 0) != 0 && options.PageFile.empty())
            options.PageFile = arg;
        else
            Usage();
    }
    if (password)
        options.Login = std::make_shared<TSimulatedLogin>(
            *password, auth == "basic" ? TSimulatedLogin::TScheme::Basic : TSimulatedLogin::TScheme::Digest, qop,
            static_cast<unsigned>(staleAfter));
    return options;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "dovrani-simulator: cannot open " << path << "\n";
        std::exit(1);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

constexpr std::string_view ResyncPrefix = "/admin/resync?";
constexpr std::string_view UpgradePrefix = "/admin/upgrade?";
constexpr std::string_view RebootPath = "/admin/reboot";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The query of a resync with its percent-escapes undone ("+" stays "+");
// nothing for a malformed escape.
std::optional<std::string> ResyncUrl(std::string_view query, const std::string& mac)
{
    std::string url;
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (query[i] != '%') {
            url += query[i];
            continue;
        }
        const int high = i + 2 < query.size() ? HexValue(query[i + 1]) : -1;
        const int low = i + 2 < query.size() ? HexValue(query[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        url += static_cast<char>(high * 16 + low);
        i += 2;
    }
    std::string lowerMac = mac;
    for (char& c : lowerMac)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto at = url.find("$MA"); at != std::string::npos; at = url.find("$MA", at + lowerMac.size()))
        url.replace(at, 3, lowerMac);
    return url;
}

// Fetches the profile at `url` and applies it, as the adapter does after
// answering the resync.
void Resync(TSimulatedDevice& device, std::string url)
{
    try {
        if (!SameText(std::string_view(url).substr(0, 7), "http://"))
            throw std::runtime_error("only http:// profiles are fetched here: " + url);
        TDeviceHttp http;
        device.ApplyProfile(http.Get("http://" + url.substr(7)));
        std::cerr << "dovrani-simulator: resynced from " << url << "\n";
    } catch (const std::exception& e) {
        std::cerr << "dovrani-simulator: resync: " << e.what() << "\n";
    }
}

// Fetches the firmware image at `url` and checks it is one for `device`:
// an empty text when it is taken, else why it is refused.
std::string CheckFirmware(const TSimulatedDevice& device, const std::string& url, std::string& version)
{
    try {
        if (!SameText(std::string_view(url).substr(0, 7), "http://"))
            return "only http:// images are fetched here";
        // Spaces and other bytes a request line can't hold go escaped.
        std::string target;
        for (unsigned char c : url.substr(7)) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            if (c <= 0x20 || c >= 0x7F)
                target += {'%', Hex[c >> 4], Hex[c & 0x0F]};
            else
                target += static_cast<char>(c);
        }
        const std::string host = ParseDeviceUrl("http://" + target).Host;
        boost::system::error_code ec;
        const auto address = net::ip::make_address_v4(host, ec);
        if (host != "localhost" && (ec || !address.is_loopback()))
            return "only images on a loopback address are fetched here";
        TDeviceHttp http;
        http.ExchangeTimeout = std::chrono::seconds(30);
        const std::string image = http.Get("http://" + target);
        std::istringstream firstLine(image.substr(0, image.find('\n')));
        std::string word, product, extra;
        firstLine >> word >> product >> version >> extra;
        if (word != "firmware" || version.empty() || !extra.empty())
            return "not a firmware image";
        if (!SameText(product, device.Product()))
            return "the image is for " + product + ", not " + device.Product();
        return {};
    } catch (const std::exception& e) {
        return std::string("the image could not be fetched: ") + e.what();
    }
}

// Whether `request` is an upgrade or reboot the answer `response` took: the
// simulator restarts once it is sent.
bool RestartsAfter(const http::request<http::string_body>& request,
                   const http::response<http::string_body>& response)
{
    const std::string_view target(request.target().data(), request.target().size());
    return request.method() == http::verb::get && response.result() == http::status::ok
           && (target.substr(0, UpgradePrefix.size()) == UpgradePrefix || target == RebootPath);
}

http::response<http::string_body> Answer(const http::request<http::string_body>& request,
                                         TSimulatedDevice& device, const TOptions& options)
{
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::server, "dovrani-simulator");
    response.set(http::field::content_type, "text/html");
    auto text = [](beast::string_view view) { return std::string_view(view.data(), view.size()); };
    auto challenge = options.Login ? options.Login->Check(text(request.method_string()), text(request.target()),
                                                          text(request[http::field::authorization]))
                                   : std::nullopt;
    if (challenge) {
        response.result(http::status::unauthorized);
        response.set(http::field::www_authenticate, *challenge);
        response.body() = "<html><body>Unauthorized</body></html>\r\n";
    } else if (options.Status != 0) {
        response.result(options.Status);
        if (options.Status / 100 == 3)
            response.set(http::field::location, "/");
        if (options.Status == 401)
            response.set(http::field::www_authenticate, "Basic realm=\"Adapter\"");
        // Interim answers, 204 and 304 carry no body.
        if (options.Status >= 200 && options.Status != 204 && options.Status != 304)
            response.body() = "<html><body>Status " + std::to_string(options.Status) + "</body></html>\r\n";
    } else if (request.method() == http::verb::get && request.target() == ModelPagePath(options.Model)) {
        response.body() = *device.Page();
    } else if (request.method() == http::verb::get && options.Model == TAdapterModel::Router
               && request.target() == "/admin/advanced") {
        response.body() = RenderRouterPage(device.MacAddress());
    } else if (request.method() == http::verb::get && text(request.target()).substr(0, ResyncPrefix.size()) == ResyncPrefix) {
        auto url = ResyncUrl(text(request.target()).substr(ResyncPrefix.size()), device.MacAddress());
        if (url && !url->empty()) {
            // The adapter answers first and fetches afterwards.
            std::thread(Resync, std::ref(device), std::move(*url)).detach();
            response.body() = "<html><body>Resync requested.</body></html>\r\n";
        } else {
            response.result(http::status::bad_request);
            response.body() = "<html><body>Malformed resync URL</body></html>\r\n";
        }
    } else if (request.method() == http::verb::get && text(request.target()).substr(0, UpgradePrefix.size()) == UpgradePrefix) {
        auto url = ResyncUrl(text(request.target()).substr(UpgradePrefix.size()), device.MacAddress());
        std::string version;
        const std::string refused = !device.UpgradeEnabled() ? "upgrades are disabled (Upgrade Enable is no)"
                                    : !url || url->empty()  ? "malformed upgrade URL"
                                                            : CheckFirmware(device, *url, version);
        if (refused.empty()) {
            // The adapter is unreachable while it restarts, so the new
            // firmware shows once it answers again.
            RestartEnds = std::chrono::steady_clock::now() + options.RestartAfterUpgrade;
            device.Upgrade(version, options.FirmwareChanges);
            response.body() = "<html><body>Upgrading to " + version + "; the adapter restarts.</body></html>\r\n";
            std::cerr << "dovrani-simulator: upgrading to " << version << "\n";
        } else {
            response.result(device.UpgradeEnabled() ? http::status::bad_request : http::status::forbidden);
            response.body() = "<html><body>Upgrade refused: " + refused + "</body></html>\r\n";
            std::cerr << "dovrani-simulator: upgrade refused: " << refused << "\n";
        }
    } else if (request.method() == http::verb::get && text(request.target()) == RebootPath) {
        response.body() = "<html><body>The adapter restarts.</body></html>\r\n";
    } else if (request.method() == http::verb::post && request.target() == ModelPostPath(options.Model)) {
        try {
            device.Apply(request.body());
            response.body() = "<html><body>Settings saved.</body></html>\r\n";
        } catch (const std::runtime_error& e) {
            response.result(http::status::bad_request);
            response.body() = std::string("<html><body>") + e.what() + "</body></html>\r\n";
        }
    } else {
        response.result(http::status::not_found);
        response.body() = "<html><body>Not found</body></html>\r\n";
    }
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

// Appends the request line of `request` to the request log, if one is kept.
void LogRequest(const TOptions& options, const http::request<http::string_body>& request)
{
    if (options.RequestLog.empty())
        return;
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    std::ofstream log(options.RequestLog, std::ios::app | std::ios::binary);
    log << request.method_string() << ' ' << request.target() << '\n';
}

// One connection: requests are answered in turn until either side closes.
// Whatever goes wrong with a request ends only its own connection.
void Serve(tcp::socket socket, TSimulatedDevice& device, const TOptions& options)
{
    try {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(32 * 1024 * 1024);
            beast::error_code ec;
            http::read(socket, buffer, parser, ec);
            if (ec || Restarting())
                break;
            std::this_thread::sleep_for(options.Delay);
            if (options.Close)
                break;
            const auto& request = parser.get();
            LogRequest(options, request);
            auto response = Answer(request, device, options);
            // The restart begins as the upload's answer leaves.
            bool restarts = options.Restart.count() > 0 && request.method() == http::verb::post
                            && request.target() == ModelPostPath(options.Model)
                            && response.result() == http::status::ok;
            if (restarts)
                RestartEnds = std::chrono::steady_clock::now() + options.Restart;
            if (RestartsAfter(request, response)) {
                restarts = true;
                RestartEnds = std::chrono::steady_clock::now() + options.RestartAfterUpgrade;
            }
            http::write(socket, response, ec);
            if (ec || restarts || !response.keep_alive())
                break;
        }
    } catch (const std::exception& e) {
        std::cerr << "dovrani-simulator: " << e.what() << "\n";
    }
    beast::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options = ReadOptions(argc, argv);
    try {
        TSimulatedDevice device(options.PageFile.empty() ? MakeAdapterPage() : ReadFile(options.PageFile),
                                options.Ignore, options.Model, options.Mac, options.Software);
        net::io_context io{1};
        tcp::acceptor acceptor(io, {options.Bind, options.Port});
        std::cout << "Listening on " << options.Bind.to_string() << ":" << acceptor.local_endpoint().port()
                  << std::endl;
        // The connections' threads use `device` and `options` until the
        // process ends; this loop never leaves.
        for (;;) {
            tcp::socket socket(io);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            if (ec)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (Restarting())
                socket.close(ec);
            else
                std::thread(Serve, std::move(socket), std::ref(device), std::cref(options)).detach();
        }
    } catch (const std::exception& e) {
        std::cerr << "dovrani-simulator: " << e.what() << "\n";
        return 1;
    }
}
