// Arbitrary bytes answering a scan's GET, in pieces as a network gives
// them: judged an adapter, one asking for a login or no adapter, never a
// crash; the same bytes whole or in pieces get the same verdict, and an
// adapter is judged only on a page that holds settings.
#include "scan/ScanAnswer.h"

#include <cstdlib>
#include <string_view>

namespace {

TScanAnswer::TVerdict Judge(std::string_view bytes, std::size_t piece)
{
    TScanAnswer answer("/admin/advanced");
    TScanAnswer::TVerdict verdict = TScanAnswer::TVerdict::More;
    for (std::size_t at = 0; at < bytes.size() && verdict == TScanAnswer::TVerdict::More; at += piece)
        verdict = answer.Take(bytes.substr(at, piece));
    if (verdict == TScanAnswer::TVerdict::More)
        verdict = answer.Closed();
    if (verdict == TScanAnswer::TVerdict::More)
        std::abort();
    if (verdict == TScanAnswer::TVerdict::Adapter && answer.Found().State != TFoundState::Adapter)
        std::abort();
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: the size of the pieces.
    const std::size_t piece = data[0] % 64 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (Judge(bytes, bytes.size() + 1) != Judge(bytes, piece))
        std::abort();
    return 0;
}
