// A few settings, named as a provisioning profile names them, written to
// many adapters of a folder's list, for the command line's `apply` and the
// window's Apply Profile alike. Two steps, each run over the adapters with
// TFleetRun: each adapter is read and kept as its entry (so that the state
// before the change is kept), and the profile matched on its page, which is
// the preview; after one question, each adapter that changes is read again
// and the write planned anew from that read (so that nothing changed since
// the preview is undone), gets one write of its own fields with the
// settings set, is read back, checked and kept as its entry again (its
// state just before the write then a version).
#pragma once

#include "compare/FlatProfile.h"
#include "compare/NamedWrite.h"
#include "compare/NearestNames.h"
#include "fleet/AdapterList.h"
#include "fleet/FleetRun.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DeviceError;
class TDeviceHttp;

enum class TApplyState {
    NotAsked,    // not read yet, or stopped before
    Failed,      // the read, the match or the write failed: see Line
    Unchanged,   // every setting already as asked (or none on it): nothing is written
    Planned,     // read and matched; changes to write
    Changed,     // written, and every change took
    DidNotTake,  // written, but some changes did not take
};

struct TApplyAdapter {
    TAdapterLine Adapter;
    std::string PagePath;             // where its page is read: its own, else the default
    std::optional<TNamedWrite> Plan;  // once read and matched; before a write, matched anew
    std::vector<TNearNames> NearLacking;  // for each of Plan->Lacking, the nearest names the adapter has
    std::string PostUrl;              // where its page's form posts
    TApplyState State = TApplyState::NotAsked;
    // What is said of it after "NAME: ": "unchanged", "changed 2 settings;
    // before: NAME@VERSION", "1 setting did not take (...)", "failed: ...",
    // each written one followed by "; also changed since the preview: ..."
    // when settings other than the profile's changed since it was read.
    std::string Line;
    std::string BeforeVersion;        // "NAME@VERSION" holding its state as read just before the write
    std::vector<std::string> AlsoChanged;  // settings other than the profile's changed since the preview
    bool Ok() const { return State != TApplyState::Failed && State != TApplyState::DidNotTake; }
};

// How a failed exchange reads in an adapter's line: the step that failed
// ("Unable to get configuration from Sipura") and the exchange's error.
using TApplyFailureText = std::function<std::string(const std::string& step, const DeviceError& error)>;


// Reads the adapter with `http`, keeps what it holds as its entry of
// `folder` and matches `settings` on its page: Planned, Unchanged or Failed
// (a failed read, a choice label the adapter doesn't offer, an entry that
// can't be kept).
void ReadForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                  const std::vector<TProfileSetting>& settings, const TApplyFailureText& failure);

// Reads a Planned adapter again and matches `settings` anew on that read,
// noting the settings other than those that changed since the preview;
// writes its fields as read with the settings set (nothing when they all
// hold the values asked by now: Unchanged), reads it back (within
// `readBackLimit`, ending early once `stopAsked` says so), keeps the page
// read back as its entry and checks each change: Changed, DidNotTake or
// Failed. The state read just before the write is a version of the entry
// afterwards (kept as one when no version held it), named in BeforeVersion.
void WriteForApply(TDeviceHttp& http, TApplyAdapter& adapter, const std::string& folder,
                   const std::vector<TProfileSetting>& settings, const TApplyFailureText& failure,
                   std::chrono::seconds readBackLimit, const std::function<bool()>& stopAsked = {});

// The preview of one adapter: a line per setting ("front: Proxy_1_: a ->
// b", "already as asked", "not on this adapter, skipped"), or its line
// when it failed; no line break at the end. The settings `namedOnce` names
// (no adapter has them: the preview names them once) are left out.
std::string ApplyPreviewLines(const TApplyAdapter& adapter, const std::vector<std::string>& namedOnce = {});

// The indexes of the adapters a write would change.
std::vector<std::size_t> AdaptersToWrite(const std::vector<TApplyAdapter>& work);

// Runs `step` on the adapters `chosen` (indexes into `work`) at most `jobs`
// at once. `started` and `done` are told, on the worker's thread, the
// index of each adapter as it starts and ends; `stopAsked` is asked before
// each adapter is started.
using TApplyStep = std::function<void(TDeviceHttp& http, TApplyAdapter& adapter)>;
void RunApplyStep(std::vector<TApplyAdapter>& work, const std::vector<std::size_t>& chosen, unsigned jobs,
                  const TApplyStep& step, const std::function<void(std::size_t index)>& started,
                  const std::function<void(std::size_t index)>& done, const std::function<bool()>& stopAsked);

struct TApplyCounts {
    std::size_t Total = 0;
    std::size_t Changed = 0;
    std::size_t Unchanged = 0;
    std::size_t Failed = 0;    // failed, or some changes did not take
    std::size_t Planned = 0;   // read, with changes not written (yet)
    std::size_t NotRead = 0;   // not asked: stopped before
    std::size_t NotWritten() const { return Planned + NotRead; }
};
TApplyCounts CountApply(const std::vector<TApplyAdapter>& work);

// "Changed K of N adapters; U unchanged; F failed" (+ "; X not written"),
// beginning "Stopped: changed" after a stop.
std::string ApplySummary(const TApplyCounts& counts, bool stopped);
