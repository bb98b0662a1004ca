/*
 * Reads and appends the lines of an entry's history file, one record per line. Each line holds
 * nine space-separated fields: the kept time, the read time or "-", then seven text fields escaped
 * by HistoryField. FormatRecord and ParseRecord must list those seven in the same order.
 * ReadHistory skips lines it cannot parse. AppendHistory first cuts off a last line left without
 * its newline, then appends and syncs the new record.
 */
#include "store/EntryHistory.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"
#include "files/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// Each word's position is the TKeptCause value it stands for. CauseWord and CauseOfWord both rely
// on that order, so a new cause must be added at the matching position.
constexpr std::array<std::string_view, 11> CauseWords = {
    "backup", "refresh", "create", "apply", "read-back", "restore", "bring-back", "import", "upgrade", "rename", "delete"};

} // namespace

std::string HistoryField(std::string_view value)
{
    // Empty becomes "-", and a literal "-" is escaped to "%2D", so ReadHistoryField can tell the
    // two apart.
    if (value.empty())
        return "-";
    if (value == "-")
        return "%2D";
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Spaces, control bytes, bytes from 0x7F up and '%' become "%XX" in upper-case hex. For
        // example, "a b" becomes "a%20b". An escaped field therefore never holds a space, which
        // keeps the fields of a line apart.
        if (byte > ' ' && byte < 0x7F && byte != '%') {
            text += c;
        } else {
            text += '%';
            text += Hex[byte >> 4];
            text += Hex[byte & 0xF];
        }
    }
    return text;
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> ReadHistoryField(std::string_view text)
{
    if (text == "-")
        return std::string();
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            value += text[i];
            continue;
        }
        // A '%' needs two more characters; a line ending with "%" or "%4" is unreadable. Either
        // hex case is taken.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        value += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return value;
}

namespace {

std::string Failure(const std::string& path, int error)
{
    return FileError("Cannot write the history " + path, error);
}

} // namespace

std::string_view CauseWord(TKeptCause cause)
{
    // Indexes CauseWords by the enum's value, with no range check.
    return CauseWords[static_cast<std::size_t>(cause)];
}

std::optional<TKeptCause> CauseOfWord(std::string_view word)
{
    for (std::size_t i = 0; i < CauseWords.size(); ++i)
        if (CauseWords[i] == word)
            return static_cast<TKeptCause>(i);
    return std::nullopt;
}

TStateSource TStateSource::Now(TKeptCause cause, std::string address, std::string mac)
{
    // Floored to whole seconds, since HistoryTime writes no fraction and the time must read back
    // unchanged.
    return {cause, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()), std::move(address),
            std::move(mac), std::nullopt};
}

std::string ContentHash(std::string_view content)
{
    // A 64-bit multiply-and-xor hash over each byte. It is written as sixteen zero-padded
    // lower-case hex digits; the buffer of 17 holds those and the terminating NUL.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : content) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string HistoryTime(std::chrono::sys_seconds time)
{
    // Four digits of year always (strftime's %Y would write 421 for 0421,
    // which no reader takes back).
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{time - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<std::chrono::sys_seconds> ParseHistoryTime(std::string_view text)
{
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    // Only the exact 20-character "YYYY-MM-DDTHH:MM:SSZ" shape is taken. The trailing %c must read
    // the 'Z', so nothing may follow it.
    if (text.size() != 20 || text[19] != 'Z'
        || std::sscanf(std::string(text).c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour, &minute,
                       &second, &end)
               != 7
        || end != 'Z')
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // Impossible dates are refused through year_month_day::ok(). A seconds value of 60 is let
    // through for a leap second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

std::string FormatRecord(const THistoryRecord& record)
{
    std::string line = HistoryTime(record.Kept);
    line += ' ';
    // A record with no read time writes "-" in the second field, and ParseRecord turns "-" back
    // into no time.
    line += record.Read ? HistoryTime(*record.Read) : "-";
    for (const std::string* field : {&record.Cause, &record.State, &record.Before, &record.BeforeState,
                                     &record.Address, &record.Mac, &record.Note}) {
        line += ' ';
        line += HistoryField(*field);
    }
    line += '\n';
    return line;
}

std::optional<THistoryRecord> ParseRecord(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    // Fewer than nine fields make the line unreadable. Fields past the ninth are ignored.
    if (fields.size() < 9)
        return std::nullopt;
    THistoryRecord record;
    const auto kept = ParseHistoryTime(fields[0]);
    if (!kept)
        return std::nullopt;
    record.Kept = *kept;
    if (fields[1] != "-") {
        record.Read = ParseHistoryTime(fields[1]);
        if (!record.Read)
            return std::nullopt;
    }
    std::string* targets[] = {&record.Cause, &record.State, &record.Before, &record.BeforeState,
                              &record.Address, &record.Mac, &record.Note};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        auto value = ReadHistoryField(fields[i + 2]);
        if (!value)
            return std::nullopt;
        *targets[i] = std::move(*value);
    }
    // A record must name a cause; an empty field reads back from "-".
    if (record.Cause.empty())
        return std::nullopt;
    return record;
}

std::vector<THistoryRecord> ReadHistory(const std::string& path)
{
    struct stat status {};
    // A missing file is an empty history. Any other stat failure goes on to ReadWholeFile.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return {};
    const std::string text = ReadWholeFile(path);
    std::vector<THistoryRecord> records;
    std::size_t start = 0;
    // Only text ended by '\n' is read, so a last line that a writer left unfinished is never taken
    // as a record.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (auto record = ParseRecord(std::string_view(text).substr(start, end - start)))
            records.push_back(std::move(*record));
    return records;
}

void AppendHistory(const std::string& path, const THistoryRecord& record)
{
    // O_APPEND places each write at the end, even after the truncation below. O_NOFOLLOW refuses a
    // symbolic link as the last part of the path. The file is created with mode 0600.
    TFileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.Opened())
        throw std::runtime_error(Failure(path, errno));
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw std::runtime_error(Failure(path, errno));
    // A path that is no regular file is refused with EINVAL.
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(Failure(path, EINVAL));
    // A writer that died part way left a line without its end: cut it off,
    // so that this record starts a line of its own.
    char last = '\n';
    if (status.st_size > 0 && ::pread(file.Get(), &last, 1, status.st_size - 1) != 1)
        throw std::runtime_error(Failure(path, errno));
    if (last != '\n') {
        // The file is read again by its path, and everything after its last newline is cut; with
        // no newline at all, the whole file is cut.
        const std::string text = ReadWholeFile(path);
        const std::size_t end = text.rfind('\n');
        if (::ftruncate(file.Get(), end == std::string::npos ? 0 : static_cast<off_t>(end + 1)) != 0)
            throw std::runtime_error(Failure(path, errno));
    }
    // The record is synced to the disk before the call returns. A failed write or sync throws with
    // the errno of that failure.
    if (!WriteAll(file.Get(), FormatRecord(record)) || !SyncFile(file.Get()))
        throw std::runtime_error(Failure(path, errno));
}
