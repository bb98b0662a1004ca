#include "files/DescriptorLimit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// Kept free for what the process opens beside the jobs: the list, the
// folder's lock, the terminal, a name lookup.
constexpr std::size_t Reserve = 16;

// The soft limit, raised to the hard one where allowed.
std::size_t OpenFileLimit()
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            (void)::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::size_t(1) << 20;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// The descriptors open now; the limit itself when they can't be counted
// (the listing needs a descriptor too).
std::size_t OpenDescriptors(std::size_t limit)
{
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return errno == ENOENT ? Reserve : limit;
    std::size_t open = 0;
    while (const dirent* item = ::readdir(listing))
        if (item->d_name[0] != '.')
            ++open;
    ::closedir(listing);
    // The listing's own descriptor is counted too.
    return open > 0 ? open - 1 : 0;
}

} // namespace

std::size_t FreeDescriptors()
{
    const std::size_t limit = OpenFileLimit();
    const std::size_t open = OpenDescriptors(limit);
    return open < limit ? limit - open : 0;
}

unsigned JobsWithinDescriptors(unsigned wanted, unsigned perJob)
{
    const std::size_t free = FreeDescriptors();
    const std::size_t room = free > Reserve ? (free - Reserve) / std::max(perJob, 1u) : 0;
    return static_cast<unsigned>(std::clamp<std::size_t>(room, 1, std::max(wanted, 1u)));
}

bool IsOutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}
