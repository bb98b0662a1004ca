/*
 * Builds the line a person sees for an entry state: its read time in local time, then the cause
 * and address from its record. StateText joins LocalStateTime and StateSourceText, and
 * StateSourceText turns a record's cause word into a phrase through CausePhrase.
 */
#include "store/StateText.h"

#include <ctime>

namespace {

std::string CausePhrase(const std::string& word)
{
    // A word CauseOfWord does not know is shown as it is, so a record with an unfamiliar cause
    // still reads.
    const auto cause = CauseOfWord(word);
    if (!cause)
        return word;
    switch (*cause) {
    case TKeptCause::Backup: return "backup";
    case TKeptCause::Refresh: return "refresh";
    case TKeptCause::Create: return "new entry";
    case TKeptCause::Apply: return "read before apply";
    case TKeptCause::ReadBack: return "read after a write";
    case TKeptCause::Restore: return "restore";
    case TKeptCause::BringBack: return "brought back";
    case TKeptCause::Import: return "import";
    case TKeptCause::Upgrade: return "read after a firmware upgrade";
    case TKeptCause::Rename: return "rename";
    case TKeptCause::Delete: return "deleted";
    }
    // For a cause value that no case names.
    return word;
}

} // namespace

std::string LocalStateTime(std::chrono::sys_seconds time)
{
    const std::time_t seconds = time.time_since_epoch().count();
    // The year is left out only when it equals the current local year, so a state from an earlier
    // year shows its year.
    const std::time_t now = std::time(nullptr);
    std::tm parts{}, today{};
    ::localtime_r(&seconds, &parts);
    ::localtime_r(&now, &today);
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // snprintf stops at 64 bytes, more than these fields need with a four-digit year.
    char text[64];
    if (parts.tm_year == today.tm_year)
        std::snprintf(text, sizeof text, "%s %d %s %02d:%02d", Days[parts.tm_wday], parts.tm_mday,
                      Months[parts.tm_mon], parts.tm_hour, parts.tm_min);
    else
        std::snprintf(text, sizeof text, "%s %d %s %d %02d:%02d", Days[parts.tm_wday], parts.tm_mday,
                      Months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min);
    return text;
}

std::string StateSourceText(const TEntryState& state)
{
    // A state with no record is known only by its file's time, so it has no cause or address to
    // tell.
    if (!state.Record)
        return "file time";
    std::string text = CausePhrase(state.Record->Cause);
    if (!state.Record->Address.empty())
        text += " from " + state.Record->Address;
    return text;
}

std::string StateText(const TEntryState& state)
{
    // The bytes between the two parts are the separator the header names.
    return LocalStateTime(state.Read) + " \xE2\x80\x94 " + StateSourceText(state);
}
