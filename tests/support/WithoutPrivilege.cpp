#include "WithoutPrivilege.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The uid and gid the child has inside its namespace, mapped onto this
// process's own: the files this process made are the child's own files.
constexpr int InsideId = 1000;

// The exit status of a child that could not leave its privilege behind.
constexpr int NoNamespace = 77;

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In a child just forked (one thread): enters a new user namespace (and
// network namespace, if asked) and becomes an ordinary user there. It gives
// up every capability, but keeps them in a network of its own, which it
// brings up and where they only reach that network (port 80 among it).
bool LeavePrivilege(bool ownNetwork)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0 && !ownNetwork)
        return true;  // an ordinary user already
    if (::unshare(CLONE_NEWUSER | (ownNetwork ? CLONE_NEWNET : 0)) != 0)
        return false;
    const std::string id = std::to_string(InsideId);
    if (!WriteProcFile("/proc/self/setgroups", "deny")
        || !WriteProcFile("/proc/self/uid_map", id + " " + std::to_string(uid) + " 1")
        || !WriteProcFile("/proc/self/gid_map", id + " " + std::to_string(gid) + " 1"))
        return false;
    if (ownNetwork) {
        // The loopback interface of a new network starts down.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0
            && (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
        ::close(fd);
        return up;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2]{};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// Runs the action in a forked child that left its privilege behind and
// returns what it gave back, or what it threw; nullopt when the child could
// not leave its privilege.
std::optional<std::string> InChild(bool ownNetwork, const std::function<std::string()>& action)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (!LeavePrivilege(ownNetwork))
            ::_exit(NoNamespace);
        std::string said;
        try {
            said = action();
        } catch (const std::exception& error) {
            said = std::string("threw: ") + error.what();
        }
        ::_exit(::write(pipe[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "no child process";
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoNamespace)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return said + " (the child process ended abnormally)";
    return said;
}

} // namespace

std::optional<std::string> WithoutPrivilege(const std::function<std::string()>& action)
{
    return InChild(false, action);
}

std::optional<std::string> InOwnNetwork(const std::function<std::string()>& action)
{
    return InChild(true, action);
}

TPrivilegeDrop RunCurrentTestWithoutPrivilege()
{
    if (::geteuid() != 0)
        return TPrivilegeDrop::Here;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!LeavePrivilege(false))
            ::_exit(NoNamespace);
        // A new program: the copy's threads and Qt's state stay behind.
        const char* const arguments[] = {"/proc/self/exe", filter.c_str(), nullptr};
        ::execv(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the unprivileged run of this test did not end normally";
        return TPrivilegeDrop::RanInChild;
    }
    if (WEXITSTATUS(status) == NoNamespace)
        return TPrivilegeDrop::Unavailable;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed when run as an ordinary user (its output is above)";
    return TPrivilegeDrop::RanInChild;
}
