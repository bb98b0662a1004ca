// Whole-file reads and the atomic, durable replace of a file's content.
#include "FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    // mkstemp rewrites the trailing "XXXXXX" of Name's buffer in place, so from here on Name holds
    // the real temporary path that unlink and rename use; on failure Descriptor stays negative.
    explicit TemporaryFile(std::string nameTemplate) : Name(std::move(nameTemplate))
    {
        Descriptor = mkstemp(Name.data());  // created 0600: entries can hold credentials
    }
    ~TemporaryFile()
    {
        if (Descriptor >= 0)
            close(Descriptor);
        if (!Kept)
            unlink(Name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Opened() const { return Descriptor >= 0; }

    bool Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t written = write(Descriptor, bytes.data(), bytes.size());
            // An interrupted write is simply retried, and a short write only advances the view, so
            // the loop ends only when every byte is out or an error occurs.
            if (written < 0 && errno == EINTR)
                continue;
            // A zero-byte write counts as failure; retrying it could loop forever.
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool FlushAndClose()
    {
        // The close is attempted even when fsync fails, and Descriptor is reset so the destructor
        // never closes it a second time.
        bool ok = fsync(Descriptor) == 0;
        ok = close(Descriptor) == 0 && ok;
        Descriptor = -1;
        return ok;
    }

    bool RenameTo(const std::string& path)
    {
        // Kept turns true only on a successful rename; otherwise the destructor unlinks the
        // temporary file.
        Kept = std::rename(Name.c_str(), path.c_str()) == 0;
        return Kept;
    }

private:
    std::string Name;
    int Descriptor = -1;
    bool Kept = false;
};

} // namespace

std::string ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("Cannot open file " + path);
    std::string content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    // fread returns 0 both at end of file and on error, so ferror tells them apart.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("Cannot open file " + path);
    return content;
}


void ReplaceFileContent(const std::string& path, std::string_view content)
{
    // Written beside the file and renamed over it, so that a failed write
    // leaves the previous content whole.
    TemporaryFile file(path + ".XXXXXX");
    if (!file.Opened())
        throw std::runtime_error("Cannot create file " + path);
    // When Write fails, FlushAndClose is skipped and the destructor closes and unlinks the
    // temporary file.
    if (!file.Write(content) || !file.FlushAndClose())
        throw std::runtime_error("Stream write error");
    if (!file.RenameTo(path))
        throw std::runtime_error("Cannot create file " + path);
}
