// Arbitrary bytes read as a line of a history commit's message (a
// repository brought back may come from anywhere): a line read as an
// entry's state trailer names a file and a record, and writing them again
// gives a line read back as the same.
#include "git/HistoryRepository.h"

#include <cstdlib>
#include <string>

namespace {

bool Same(const THistoryRecord& a, const THistoryRecord& b)
{
    return a.Kept == b.Kept && a.Read == b.Read && a.Cause == b.Cause && a.State == b.State && a.Before == b.Before
           && a.BeforeState == b.BeforeState && a.Address == b.Address && a.Mac == b.Mac && a.Note == b.Note;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto read = ReadStateTrailer(line);
    if (!read)
        return 0;
    if (read->first.empty() || read->second.Cause.empty())
        std::abort();
    const std::string again = StateTrailerLine(read->first, read->second);
    if (again.find('\n') != std::string::npos)
        std::abort();
    const auto back = ReadStateTrailer(again);
    if (!back || back->first != read->first || !Same(back->second, read->second))
        std::abort();
    return 0;
}
