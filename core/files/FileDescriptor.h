// One open file descriptor, closed on the way out, and writing all of a
// text to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1) : Fd(fd) {}
    ~TFileDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    // Takes `fd` in place of the one held, which is closed.
    void Reset(int fd)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = fd;
    }

    int Get() const { return Fd; }
    bool Opened() const { return Fd >= 0; }

    // Closes now, reporting whether the close went well.
    bool Close()
    {
        const int fd = std::exchange(Fd, -1);
        return ::close(fd) == 0;
    }

private:
    int Fd;
};

// Writes all of `bytes`, going on after interruptions; false with errno set
// when a write fails.
inline bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
