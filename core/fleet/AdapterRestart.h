// An adapter that restarts, into new firmware or on request: the reads that
// wait for it to answer again, and the restart asked of it. Its calls drop
// while it restarts, so every read here bounds its own time and sleeps the
// worker thread between tries.
#pragma once

#include "config/Sipura.h"
#include "fleet/FleetRun.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class TDeviceHttp;

// How often an adapter that restarts is read.
inline constexpr std::chrono::milliseconds RestartReadPause{500};

// Reads the page at `pagePath` of the adapter at `address` every `pause`
// until `accept` takes a page with settings or `deadline` passes. `accept`
// is given the page (scanned, the page itself in `Data`) and whether the
// adapter was seen not answering since the wait began; it returns true to
// end the wait with that page, false to read again, and may throw to end
// the wait. None when the time ran out.
using TAcceptPage = std::function<bool(TSipura& page, bool wentAway)>;
std::optional<TSipura> WaitForRestart(TDeviceHttp& http, const std::string& address, const std::string& pagePath,
                                      std::chrono::steady_clock::time_point deadline, const TAcceptPage& accept,
                                      std::chrono::milliseconds pause = RestartReadPause);

// Asks the adapter to restart (a GET of "/admin/reboot") and waits up to
// `wait` until it answers with its page again (at its own page path, else
// `defaultPage`): Ok, with what its page shows, or the reason it failed.
// An adapter never seen away counts as back once half the wait (at most
// 15 s) has passed: it restarted between two reads.
TFleetResult RestartAdapter(TDeviceHttp& http, const TAdapterLine& adapter, const std::string& defaultPage,
                            std::chrono::seconds wait, std::chrono::milliseconds pause = RestartReadPause);
