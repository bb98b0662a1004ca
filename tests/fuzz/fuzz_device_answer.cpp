// Arbitrary answer bytes from a peer on 127.0.0.1, to a fetch, a send and
// another fetch: each exchange may fail with DeviceError, but none may crash,
// read out of bounds or outlast its short time limits. The input is cut at
// each "\n~\n" into the answers of the three connections; the last one
// answers the connections beyond it.
#include "device/DeviceHttp.h"
#include "ScriptedPeer.h"

#include <chrono>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::vector<TScriptedPeer::TConnection> Script(std::string_view input)
{
    std::vector<TScriptedPeer::TConnection> script;
    while (script.size() < 3) {
        std::size_t cut = script.size() < 2 ? input.find("\n~\n") : std::string_view::npos;
        script.push_back({.Answers = {std::string(input.substr(0, cut))}});
        if (cut != std::string_view::npos)
            input.remove_prefix(cut + 3);
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    TScriptedPeer peer(Script({reinterpret_cast<const char*>(data), size}));
    TDeviceHttp http;
    http.ConnectTimeout = 1s;
    http.IdleTimeout = 300ms;
    http.ExchangeTimeout = 1s;
    try {
        http.Fetch(peer.Address());
    } catch (const DeviceError&) {
    }
    try {
        http.Send(peer.Address(), "a=1&b=2");
    } catch (const DeviceError&) {
    }
    try {
        http.Fetch(peer.Address());
    } catch (const DeviceError&) {
    }
    return 0;
}
