#include "platform/Keyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString Service = "Dovrani";

// The key of an address: its bytes, with those that are not plain ASCII
// letters, digits or address punctuation percent-encoded, so that no byte is
// lost and the key still reads as the address.
QString AddressKey(const std::string& address)
{
    const QByteArray bytes(address.data(), static_cast<qsizetype>(address.size()));
    return QString::fromLatin1(bytes.toPercentEncoding(":[]@"));
}

// The schemes a secret may name after the password.
const char* const KnownSchemes[] = {"Digest", "Basic"};

// The secret: the user name, a NUL byte, the password; then, when the scheme
// the login worked with is known, a NUL byte and its name. A secret kept
// before schemes were recorded has no scheme and reads as it always did.
QByteArray Secret(const TCredentials& credentials)
{
    QByteArray secret(credentials.User.data(), static_cast<qsizetype>(credentials.User.size()));
    secret.append('\0');
    secret.append(credentials.Password.data(), static_cast<qsizetype>(credentials.Password.size()));
    for (const char* scheme : KnownSchemes)
        if (credentials.Scheme == scheme)
            secret.append('\0').append(scheme);
    return secret;
}

std::optional<TCredentials> FromSecret(QByteArray secret)
{
    const qsizetype split = secret.indexOf('\0');
    if (split < 0)
        return std::nullopt;
    std::string scheme;
    for (const char* known : KnownSchemes) {
        const QByteArray tail = QByteArray(1, '\0') + known;
        if (secret.size() - tail.size() > split && secret.endsWith(tail)) {
            secret.chop(tail.size());
            scheme = known;
            break;
        }
    }
    return TCredentials{secret.left(split).toStdString(), secret.mid(split + 1).toStdString(), scheme};
}

template <class TJob>
TJob* NewJob(const std::string& address)
{
    auto* job = new TJob(Service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never a plain-text file in its place
    job->setKey(AddressKey(address));
    return job;
}

}  // namespace

bool TKeyring::Usable()
{
    if (State == TState::Unknown)
        Read("");
    return State == TState::Usable;
}

std::optional<TCredentials> TKeyring::Read(const std::string& address)
{
    if (State == TState::Missing)
        return std::nullopt;
    auto* job = NewJob<QKeychain::ReadPasswordJob>(address);
    if (!Run(job))
        return std::nullopt;
    auto credentials = FromSecret(job->binaryData());
    delete job;
    return credentials;
}

void TKeyring::Store(const std::string& address, const TCredentials& credentials)
{
    if (State == TState::Missing)
        return;
    auto* job = NewJob<QKeychain::WritePasswordJob>(address);
    job->setBinaryData(Secret(credentials));
    if (Run(job))
        delete job;
}

void TKeyring::Forget(const std::string& address)
{
    if (State == TState::Missing)
        return;
    if (auto* job = NewJob<QKeychain::DeletePasswordJob>(address); Run(job))
        delete job;
}

void TKeyring::Abandon()
{
    if (Waiting)
        Waiting->exit(1);
}

// Starts the job and waits for it. True when it finished, with the result or
// with "no such entry"; the caller then deletes it. A job that does not
// finish in time is left to delete itself when it does.
bool TKeyring::Run(QKeychain::Job* job)
{
    QEventLoop loop;
    bool finished = false;
    WasAbandoned = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(Timeout, &loop, &QEventLoop::quit);
    if (StartJob)
        StartJob(job);
    else
        job->start();
    if (!finished) {
        Waiting = &loop;
        // The loop ends with 1 when abandoned.
        WasAbandoned = loop.exec(Cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) == 1;
        Waiting = nullptr;
    }

    if (!finished && WasAbandoned) {
        job->setAutoDelete(true);
        return false;
    }
    if (!finished) {
        job->setAutoDelete(true);
        State = TState::Missing;
        Reason = "The keyring did not answer";
        return false;
    }
    switch (job->error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        State = TState::Usable;
        return true;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        Reason = "The keyring refused access";
        break;
    default:
        Reason = "No keyring service is running";
        break;
    }
    State = TState::Missing;
    delete job;
    return false;
}
