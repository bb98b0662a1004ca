#include "DeviceList.h"

#include "CliError.h"
#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "store/EntryVersions.h"
#include "Terminal.h"

#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

// Longer lines are not a list's.
constexpr std::size_t MaxLine = 4096;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads the lines of a list already in memory.
class TDeviceListReader {
public:
    TDeviceListReader(const std::string& path, const std::string& text) : Path(path), In(text) {}

    // The next adapter of the list; false at the end. Throws a usage error
    // naming the file and the line number for a malformed line.
    bool Next(TDeviceLine& device);

private:
    [[noreturn]] void Malformed(const std::string& why) const;

    std::string Path;
    std::istringstream In;
    std::size_t LineNumber = 0;
};

void TDeviceListReader::Malformed(const std::string& why) const
{
    throw UsageError(Path + ":" + std::to_string(LineNumber) + ": " + why);
}

bool TDeviceListReader::Next(TDeviceLine& device)
{
    for (;;) {
        std::string line;
        bool ended = false;
        for (int c; (c = In.get()) != std::char_traits<char>::eof();) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (line.size() == MaxLine) {
                ++LineNumber;
                Malformed("line longer than " + std::to_string(MaxLine) + " bytes");
            }
            line += static_cast<char>(c);
        }
        if (!ended && line.empty())
            return false;
        ++LineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::vector<std::string> words;
        for (std::size_t i = 0; i < line.size();) {
            if (IsBlank(line[i])) {
                ++i;
                continue;
            }
            if (line[i] == '#')
                break;
            std::size_t end = i;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
        if (words.empty())
            continue;
        if (words.size() != 2 && words.size() != 3)
            Malformed("expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found " + std::to_string(words.size())
                      + " word" + (words.size() == 1 ? "" : "s") + ": " + Printable(line));
        if (words[0].find('/') != std::string::npos || words[0].find('\0') != std::string::npos)
            Malformed("the name is a file name and can't hold \"/\": " + Printable(words[0]));
        if (const std::string problem = TemporaryNameProblem(words[0]); !problem.empty())
            Malformed(problem + ": " + Printable(words[0]));
        std::string address;
        try {
            address = NormalAddress(words[1]);
            CheckAddress(address);
            ParseDeviceUrl(PageUrl(address, DefaultPagePath));
        } catch (const DeviceError& e) {
            Malformed("unusable address " + Printable(words[1]) + ": " + e.what());
        }
        std::string pagePath = words.size() == 3 ? words[2] : std::string();
        if (!pagePath.empty()) {
            try {
                CheckPagePath(pagePath);
            } catch (const DeviceError& e) {
                Malformed("unusable page " + Printable(pagePath) + ": " + e.what());
            }
        }
        device.Number = LineNumber;
        device.Name = std::move(words[0]);
        device.Address = std::move(address);
        device.PagePath = std::move(pagePath);
        return true;
    }
}

// The whole file in one read: a pipe gives its bytes only once.
std::string ReadListFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TCliError(ExitLocal, "Cannot open file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw TCliError(ExitLocal, "Cannot read file " + path);
    return text.str();
}

} // namespace

std::vector<TDeviceLine> ReadDeviceList(const std::string& path)
{
    TDeviceListReader reader(path, ReadListFile(path));
    std::vector<TDeviceLine> devices;
    std::unordered_map<std::string, std::size_t> lineOfName;
    std::string twice;  // the first name given twice; a malformed line said first
    for (TDeviceLine device; reader.Next(device);) {
        const auto [seen, added] = lineOfName.emplace(device.Name, device.Number);
        if (!added && twice.empty())
            twice = path + ":" + std::to_string(device.Number) + ": the entry " + Printable(device.Name)
                    + " is named on line " + std::to_string(seen->second) + " too: one entry holds one adapter";
        device.Order = devices.size();
        devices.push_back(device);
    }
    if (!twice.empty())
        throw UsageError(twice);
    return devices;
}
