// Arbitrary bytes read as a provisioning profile: refused with a message or
// read, never a crash; what is read applies to an entry without a crash, and
// a profile written from an entry reads back to its settings.
#include "compare/FlatProfile.h"

#include <cstdlib>

namespace {

const char* const Page =
    "<body><div class=\"tab-page\" id=\"Ext 1\"><table>"
    "<tr><td>Line Enable:<td><select name=\"1\"><option value=\"1\" selected>yes</option>"
    "<option value=\"0\">no</option></select>"
    "<tr><td>Display Name:<td><input name=\"2\" value=\"a\"></table></div>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::vector<TProfileSetting> settings;
    try {
        settings = ReadProfile(xml);
    } catch (const std::runtime_error&) {
        return 0;
    }
    TSipura entry;
    entry.Data = Page;
    entry.ParsePage();
    const TPageDetails details = ReadPageDetails(entry);
    ApplyProfile(entry.Values, details, settings);
    const TProfileOut out = WriteProfile(entry.Values, details);
    TSipura again;
    again.Data = Page;
    again.ParsePage();
    ApplyProfile(again.Values, details, ReadProfile(out.Xml));
    // Values written (printable ASCII, not masked) come back as they went.
    for (std::size_t i = 0; i < entry.Values.Count(); ++i) {
        bool printable = !IsMaskedValue(entry.Values[i].Value);
        for (char c : entry.Values[i].Value)
            printable = printable && c >= 0x20 && c <= 0x7E;
        if (printable && again.Values[i].Value != entry.Values[i].Value)
            std::abort();
    }
    return 0;
}
