// Arbitrary entry-file bytes: reading may fail with its messages; whatever it
// reads must write back and read again to the same file bytes.
#include "config/Sipura.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const std::string path = "fuzz-entry-" + std::to_string(getpid()) + ".Sipura";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TSipura sipura;
    try {
        sipura.LoadFromFile(path);
    } catch (const std::runtime_error&) {
        std::remove(path.c_str());
        return 0;
    }
    sipura.SaveToFile(path);
    std::string written = Slurp(path);
    TSipura again;
    again.LoadFromFile(path);
    again.SaveToFile(path);
    if (Slurp(path) != written)
        std::abort();
    std::remove(path.c_str());
    return 0;
}
