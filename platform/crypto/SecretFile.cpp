/*
 * Reads a secret file and refuses it unless its type, owner and permission bits pass.
 * ReadSecretFile opens the path once, judges the open descriptor and only then reads; a failure is
 * told by the fault of the returned SecretFile, whose content is then empty. SecretFileRefusal
 * words that result for the user and should get the same sharing value as the read.
 */
#include "SecretFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every return path of ReadSecretFile; the negative one of a failed open
// is skipped.
struct ScopedFd {
    int fd;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

SecretFileFault FaultOf(const struct stat& status, SecretSharing sharing)
{
    if (!S_ISREG(status.st_mode))
        return SecretFileFault::NotRegularFile;
    const bool byRoot = status.st_uid == 0;
    // Somebody else's file could have been put there to make us use a secret of their choice.
    if (status.st_uid != ::geteuid() && !byRoot)
        return SecretFileFault::OtherOwner;
    // Group read needs both: a caller that shares with a group and a file owned by root. The
    // user's own file stays at 0600 even under ServiceGroup.
    const mode_t allowed = sharing == SecretSharing::ServiceGroup && byRoot ? 0640 : 0600;
    // One bit outside the allowed ones is enough to refuse: 0644 against 0600 leaves 0044, 0660
    // against 0640 leaves 0020, while 0400 leaves nothing and passes.
    if ((status.st_mode & 0777 & ~allowed) != 0)
        return SecretFileFault::OpenToOthers;
    return SecretFileFault::None;
}

// Drops the bytes read so far, so a failed read hands out no part of a secret; owner and mode stay
// for the message.
SecretFile Failed(SecretFile file, SecretFileFault fault, int systemError = 0)
{
    file.content.clear();
    file.fault = fault;
    file.systemError = systemError;
    return file;
}

} // namespace

SecretFile ReadSecretFile(const QString& path, SecretSharing sharing, qint64 maxSize)
{
    SecretFile file;
    // Non-blocking, so that a pipe in its place cannot stall the caller.
    ScopedFd opened{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (opened.fd < 0)
        return Failed(file, errno == ENOENT ? SecretFileFault::Missing : SecretFileFault::Unreadable, errno);
    struct stat status {};
    if (::fstat(opened.fd, &status) != 0)
        return Failed(file, SecretFileFault::Unreadable, errno);
    file.owner = status.st_uid;
    file.mode = status.st_mode & 0777;
    file.fault = FaultOf(status, sharing);
    if (!file.Ok())
        return file;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(opened.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failed(file, SecretFileFault::Unreadable, errno);
        if (got == 0)
            return file;
        file.content.append(buffer, got);
        // Tested after each append: exactly maxSize bytes pass, and a file that grows during the
        // read still stops here, at most one buffer over.
        if (file.content.size() > maxSize)
            return Failed(file, SecretFileFault::TooLarge);
    }
}

QString SecretFileRefusal(const SecretFile& file, const QString& path, const QString& what, SecretSharing sharing)
{
    // Octal, as chmod takes it.
    const QString mode = QString::number(file.mode, 8);
    switch (file.fault) {
    case SecretFileFault::None:
        return QString();
    case SecretFileFault::Missing:
        return QStringLiteral("%1 %2 does not exist").arg(what, path);
    case SecretFileFault::Unreadable:
        return QStringLiteral("cannot read %1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(file.systemError)));
    case SecretFileFault::NotRegularFile:
        return QStringLiteral("%1 %2 is not a regular file").arg(what, path);
    case SecretFileFault::OtherOwner:
        return QStringLiteral("%1 %2 belongs to uid %3, neither this program's user nor root (chown)")
            .arg(what, path, QString::number(file.owner));
    case SecretFileFault::OpenToOthers:
        return sharing == SecretSharing::ServiceGroup
            ? QStringLiteral("%1 %2 has mode %3: other users may access it (chmod 600 %2, or chown "
                             "root:GROUP and chmod 640 %2 to give it to the service's group)")
                  .arg(what, path, mode)
            : QStringLiteral("%1 %2 has mode %3: other users may access it (chmod 600 %2)").arg(what, path, mode);
    case SecretFileFault::TooLarge:
        return QStringLiteral("%1 %2 is too large").arg(what, path);
    }
    return QString();
}
