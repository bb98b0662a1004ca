/*
 * Reads a password file into credentials and builds, for each adapter, the callback the HTTP
 * exchanges ask for a login. A TCredentialSource picks its credentials once, when it is built: the
 * password file when one is named, else DOVRANI_PASSWORD. Each provider call records into the
 * caller's TLoginNotes and asks the keyring only when no credentials were given. It refuses to
 * answer a Basic challenge with a login known for Digest unless AllowBasic is set, and Hint turns
 * those notes into a message. Every provider of one source shares the set of addresses answered
 * for Digest, behind its mutex.
 */
#include "Credentials.h"

#include "CliError.h"
#include "files/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* DefaultUser = "admin";
// A password file is a line or two; anything longer is not one.
constexpr std::size_t MaxPasswordFile = 64 * 1024;

// Takes one line off the front of `rest`, ending at CR, LF or CRLF; a last line without an ending
// empties `rest`. For "pw\r\nadmin" it returns "pw" and leaves "admin".
std::string NextLine(std::string_view& rest)
{
    std::size_t end = rest.find_first_of("\r\n");
    std::string line(rest.substr(0, end));
    // A CR directly followed by LF is removed as one ending, so a CRLF file yields the same lines
    // as an LF one.
    if (end == std::string_view::npos)
        rest = {};
    else
        rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
    return line;
}

} // namespace

TCredentials ReadPasswordFile(const std::string& path)
{
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw TCliError(ExitLocal, "Cannot open file " + path + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw TCliError(ExitLocal, "Cannot open file " + path + ": not a regular file");
    // Any group or others bit (mask 077) refuses the file, so 0640 fails for its group-read bit.
    if ((status.st_mode & 077) != 0)
        throw TCliError(ExitRefused, "refusing the password file " + path
                                         + ": others than its owner may read or write it (chmod 600 " + path + ")");

    std::string content;
    char buffer[4096];
    // Reads to end of file, retrying reads a signal interrupted; the size check after each append
    // stops just past MaxPasswordFile bytes.
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw TCliError(ExitLocal, "Cannot open file " + path + ": " + std::strerror(errno));
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > MaxPasswordFile)
            throw TCliError(ExitLocal, "the password file " + path + " is too long to be one");
    }
    std::string_view rest = content;
    TCredentials credentials;
    // Lines after the second are never read.
    credentials.Password = NextLine(rest);
    credentials.User = NextLine(rest);
    if (credentials.User.empty())
        credentials.User = DefaultUser;
    return credentials;
}

TCredentialSource::TCredentialSource(const std::string& passwordFile,
                                     const std::function<const char*(const char*)>& environment)
{
    // The password file wins over the environment; with neither, Given stays empty and only the
    // keyring can answer.
    if (!passwordFile.empty()) {
        Given = ReadPasswordFile(passwordFile);
        GivenSource = "the password file";
    } else if (const char* password = environment("DOVRANI_PASSWORD")) {
        const char* user = environment("DOVRANI_USER");
        // An empty DOVRANI_USER counts as unset.
        Given = TCredentials{user && *user ? user : DefaultUser, password};
        GivenSource = "DOVRANI_PASSWORD";
    }
}

TCredentialsProvider TCredentialSource::Provider(const std::string& address, TLoginNotes& notes) const
{
    // `this` and `notes` are held by reference and must outlive the provider; `address` is copied.
    return [this, address, &notes](const TCredentialRequest& request) -> std::optional<TCredentials> {
        notes.Asked = true;
        notes.Realm = request.Realm;
        // A Basic challenge after Digest credentials were sent is the
        // adapter changing its scheme, not refusing the password.
        const bool schemeChanged = notes.GivenScheme == "Digest" && request.Scheme == "Basic";
        // The same credentials again would be refused again.
        if (request.Refused && !schemeChanged) {
            notes.Refused = true;
            return std::nullopt;
        }
        // The keyring is asked on each call that has no given credentials, and Source names it
        // even when it returns nothing.
        std::optional<TCredentials> credentials = Given;
        notes.Source = GivenSource;
        if (!credentials && Keyring) {
            credentials = Keyring(address);
            notes.Source = "the keyring";
        }
        // A login counts as Digest-only when it was kept for Digest, or when any provider of this
        // source already answered a Digest challenge at this address in this run.
        bool keptForDigest = credentials && credentials->Scheme == "Digest";
        {
            std::lock_guard<std::mutex> hold(DigestAnswered->Lock);
            keptForDigest = keptForDigest || DigestAnswered->Addresses.count(address) > 0;
            if (credentials && request.Scheme == "Digest")
                DigestAnswered->Addresses.insert(address);
        }
        if (credentials && request.Scheme == "Basic" && keptForDigest && !AllowBasic) {
            notes.PlainTextRefused = true;
            return std::nullopt;
        }
        notes.Answered = credentials.has_value();
        // The next call reads this to tell a Digest-to-Basic switch from a refusal.
        notes.GivenScheme = request.Scheme;
        return credentials;
    };
}

std::string TLoginNotes::Hint() const
{
    // Checked in this order, so a plain-text refusal is reported before a refused password.
    if (PlainTextRefused)
        return "the adapter now asks for a plain-text login (Basic): the password would cross the network "
               "readable; give --allow-basic to send it anyway";
    if (Refused)
        return "the adapter refused the login (password from " + Source + ")";
    if (Asked && !Answered)
        return "the adapter asks for a login" + (Realm.empty() ? std::string() : " (realm \"" + Realm + "\")")
               + "; give its password with --password-file FILE or DOVRANI_PASSWORD";
    return {};
}
