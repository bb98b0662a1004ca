/*
 * Turns what a person writes after NAME@ into an index among an entry's states, newest first, and
 * turns local dates and minutes into moments. FindState tries relative names ("latest", "-N")
 * first, then a local date or minute through LocalMoment, then a version's file name. A miss in
 * any branch throws through NoSuchState, which lists the states that do exist. Counting starts
 * behind the entry's own file when the first state has an empty Version, and at the first version
 * otherwise.
 */
#include "store/StateNames.h"

#include "config/Sipura.h"
#include "store/StateText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// Empty text is not a number, so a field cut short fails here.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WithoutExtension(const std::string& version)
{
    // Only a name longer than the extension loses it; a name that is just the extension stays
    // whole.
    return version.size() > EntryExtension.size() && version.ends_with(EntryExtension)
               ? version.substr(0, version.size() - EntryExtension.size())
               : version;
}

[[noreturn]] void NoSuchState(const std::vector<TEntryState>& states, std::string_view asked, const std::string& entry)
{
    std::string text = "no such version: " + entry + "@" + std::string(asked);
    // A first state with an empty Version is the entry's own file, not a version, so it is left
    // out of the list and of the -N numbers; with the entry present, states[1] is listed as @-1.
    const std::size_t first = !states.empty() && states.front().Version.empty() ? 1 : 0;
    if (states.size() <= first) {
        text += "; " + entry + " has no versions";
        throw std::runtime_error(text);
    }
    text += "; " + entry + " has:";
    constexpr std::size_t Shown = 10;
    for (std::size_t i = first; i < states.size() && i < first + Shown; ++i)
        text += "\n  " + entry + "@-" + std::to_string(i + 1 - first) + "  " + entry + "@"
                + WithoutExtension(states[i].Version) + "  " + StateText(states[i]);
    if (states.size() - first > Shown)
        text += "\n  and " + std::to_string(states.size() - first - Shown) + " older (dovrani-cli versions " + entry
                + " lists them all)";
    throw std::runtime_error(text);
}

} // namespace

std::optional<std::chrono::sys_seconds> LocalMoment(std::string_view text, bool endOf)
{
    // YYYY-MM-DD or YYYY-MM-DDTHH:MM
    if (text.size() != 10 && text.size() != 16)
        return std::nullopt;
    // Digits and separators are checked first, so stoi only ever sees plain digit runs.
    if (!AllDigits(text.substr(0, 4)) || text[4] != '-' || !AllDigits(text.substr(5, 2)) || text[7] != '-'
        || !AllDigits(text.substr(8, 2)))
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = std::stoi(std::string(text.substr(0, 4))) - 1900;
    parts.tm_mon = std::stoi(std::string(text.substr(5, 2))) - 1;
    parts.tm_mday = std::stoi(std::string(text.substr(8, 2)));
    int span = 24 * 3600;
    if (text.size() == 16) {
        if (text[10] != 'T' || !AllDigits(text.substr(11, 2)) || text[13] != ':' || !AllDigits(text.substr(14, 2)))
            return std::nullopt;
        parts.tm_hour = std::stoi(std::string(text.substr(11, 2)));
        parts.tm_min = std::stoi(std::string(text.substr(14, 2)));
        span = 60;
    }
    // Month 13 or day 00 are refused here; a day past the month's end is caught after mktime.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_hour > 23 || parts.tm_min > 59)
        return std::nullopt;
    const std::tm asked = parts;
    // -1 lets mktime decide whether summer time holds at that local moment.
    parts.tm_isdst = -1;
    const std::time_t start = std::mktime(&parts);
    // mktime normalises an impossible date, 2026-02-30 to 2026-03-02, so a changed day or month
    // shows the date did not exist.
    if (start == -1 || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon)
        return std::nullopt;  // 2026-02-30 and the like
    // A day is measured to the next midnight, whatever the clock change.
    std::time_t end = start + span;
    // A day ends at mktime's value for the next day's midnight, so a 23- or 25-hour day still ends
    // at the right second; a minute is 60 seconds.
    if (text.size() == 10) {
        std::tm next = asked;
        next.tm_mday += 1;
        next.tm_isdst = -1;
        end = std::mktime(&next);
    }
    // The end is one second before the next span starts: 2026-12-16 with endOf gives 23:59:59
    // local time.
    return std::chrono::sys_seconds(std::chrono::seconds(endOf ? end - 1 : start));
}

std::size_t FindState(const std::vector<TEntryState>& states, std::string_view asked, const std::string& entry)
{
    // The states before the one now: behind the entry's own file, or all of
    // them for an entry that was deleted.
    const std::size_t now = !states.empty() && states.front().Version.empty() ? 0 : std::string::npos;
    // back + steps relies on unsigned wraparound: with the entry's file first, back is 0 and
    // "latest" gives 1; for a deleted entry back is size_t(-1), so "latest" gives 0.
    const std::size_t back = now == 0 ? 0 : static_cast<std::size_t>(-1);
    // Under eight characters keeps N to six digits, so stoul cannot overflow.
    if (asked == "latest" || (asked.size() > 1 && asked[0] == '-' && AllDigits(asked.substr(1)) && asked.size() < 8)) {
        const std::size_t steps = asked == "latest" ? 1 : std::stoul(std::string(asked.substr(1)));
        const std::size_t at = back + steps;
        // "-0" would name the state now rather than one before it, so it is refused.
        if (steps == 0 || at >= states.size())
            NoSuchState(states, asked, entry);
        return at;
    }
    if (const auto moment = LocalMoment(asked)) {
        // Newest first, the first state read at or before the moment is the one the entry held
        // then.
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i].Since <= *moment)
                return i;
        NoSuchState(states, asked, entry);
    }
    // Dropping any extension and adding it back makes "X" and "X.Sipura" match the same file name.
    const std::string name = WithoutExtension(std::string(asked)) + std::string(EntryExtension);
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].Version == name)
            return i;
    NoSuchState(states, asked, entry);
}
