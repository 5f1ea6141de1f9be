/*
 * Finds a key text and answers either the key with an empty error or an empty key with a message.
 * ReadMode2Key chooses the source: the key variable, then the file named by the second variable,
 * then the default path. ReadKeyFile opens and checks a file, and ReadOpenKeyFile reads it through
 * the same descriptor.
 */
#include "DecryptKeySetting.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* KeyVariable = "VQ_PARAM_KEY";
constexpr const char* KeyFileVariable = "VQ_PARAM_KEY_FILE";
// A key text is 16 characters; anything much longer is not a key file.
constexpr qint64 MaxKeyFileSize = 4096;

KeySettingResult Failure(const QString& error)
{
    return {QByteArray(), error};
}

QString SystemError(int error)
{
    // strerror answers in the encoding of the locale, hence the local 8-bit conversion.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a file descriptor when it goes out of scope.
struct ScopedFd {
    int fd;
    ~ScopedFd()
    {
        // A failed open leaves -1 here, which is not a descriptor to close.
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray WithoutTrailingLineBreak(QByteArray text)
{
    // Removes all line breaks at the end, so "abc\r\n" gives "abc"; blanks remain part of the key.
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

KeySettingResult ReadOpenKeyFile(int fd, const QString& path)
{
    QByteArray content;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR)
                continue;
            return Failure(QStringLiteral("Cannot read the key file %1: %2").arg(path, SystemError(errno)));
        }
        if (got == 0)
            break;
        content.append(buffer, got);
        // Checked after each block, so at most 4096 + 512 = 4608 bytes are held before giving up.
        if (content.size() > MaxKeyFileSize)
            return Failure(QStringLiteral("The key file %1 is too large to hold a key").arg(path));
    }
    QByteArray key = WithoutTrailingLineBreak(std::move(content));
    // A file with nothing but line breaks also counts as empty.
    if (key.isEmpty())
        return Failure(QStringLiteral("The key file %1 is empty").arg(path));
    return {key, QString()};
}

} // namespace

QString DefaultKeyFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory convention says.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vqQuorvantelix/param.key");
}

KeySettingResult ReadKeyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened first and checked through the descriptor, so that the file checked is the file
    // read; non-blocking so that a pipe in its place cannot stall the caller.
    ScopedFd file{::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return Failure(QStringLiteral("The key file %1 does not exist").arg(path));
        return Failure(QStringLiteral("Cannot open the key file %1: %2").arg(path, SystemError(errno)));
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return Failure(QStringLiteral("Cannot examine the key file %1: %2").arg(path, SystemError(errno)));
    // A read-only open also succeeds on a directory or a pipe, so the type is checked before
    // reading.
    if (!S_ISREG(status.st_mode))
        return Failure(QStringLiteral("The key file %1 is not a regular file").arg(path));
    // The mask 077 covers the rights of group and others: mode 640 leaves 040 and is refused, 600
    // leaves 0. The message prints the mode in octal, the form chmod takes.
    if ((status.st_mode & 077) != 0)
        return Failure(QStringLiteral("The key file %1 is open to others (mode %2): only its owner may "
                                      "read it; chmod 600 %1")
                           .arg(path, QString::number(status.st_mode & 0777, 8)));
    return ReadOpenKeyFile(file.fd, path);
}

KeySettingResult ReadMode2Key()
{
    const QByteArray fromEnvironment = qgetenv(KeyVariable);
    // An empty variable counts as unset. A value given here is used as it stands, without the
    // removal of line breaks that files get.
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, QString()};
    const QString namedFile = qEnvironmentVariable(KeyFileVariable);
    // If a named file fails, its error is the answer; the default path is not tried after it.
    return ReadKeyFile(namedFile.isEmpty() ? DefaultKeyFilePath() : namedFile);
}
