#include "ParamKeyCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vqserver {

namespace {

constexpr int GeneratedKeyLength = 16;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ParamKey Failure(const QString& error)
{
    return {QByteArray(), error};
}

struct ScopedFd {
    int fd;
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Makes the missing folders of `folder`, each one only its owner may enter, whatever the
// umask; folders that exist already are left as they are. An empty text when it worked,
// else the reason.
QString MakeOwnerOnlyFolders(const QString& folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (at == QFileInfo(at).absolutePath())
            break;
    }
    for (const QString& path : missing) {
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0) {
            // Made meanwhile by someone else: theirs to keep as it is.
            if (errno == EEXIST)
                continue;
            return QStringLiteral("无法创建参数密钥文件夹 %1：%2").arg(path, SystemError(errno));
        }
        // The umask may have taken bits away from the mode asked for.
        if (::chmod(native.constData(), 0700) != 0)
            return QStringLiteral("无法设置参数密钥文件夹 %1 的权限：%2").arg(path, SystemError(errno));
    }
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("参数密钥文件夹 %1 不是文件夹").arg(folder);
    return QString();
}

QString WriteFailure(const QString& path, int error)
{
    return QStringLiteral("无法写入参数密钥文件 %1：%2").arg(path, SystemError(error));
}

// Mode 0600, or 0640 with the folder's group where the key is shared with a service group (see
// EnsureParamKey). False with errno set when the mode or owner cannot be set.
bool GiveToFolderGroup(int fd, const QString& path)
{
    struct stat folder {};
    const bool shared = CurrentParamKeyPlace().sharing == SecretSharing::ServiceGroup && ::geteuid() == 0
        && ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0
        && folder.st_uid == 0 && folder.st_gid != 0;
    if (!shared)
        return ::fchmod(fd, 0600) == 0;
    return ::fchown(fd, 0, folder.st_gid) == 0 && ::fchmod(fd, 0640) == 0;
}

// Writes `key` to a new file beside `path` and links it in under `path`, so that the key file
// appears whole or not at all. When another first start linked its key first, that key is the
// installation's: it is read back with the same checks as any key file, and ours is dropped.
EnsuredParamKey PublishNewKey(const QString& path, const QByteArray& key)
{
    QByteArray scratch = QFile::encodeName(path) + ".new-XXXXXX";
    ScopedFd file{::mkostemp(scratch.data(), O_CLOEXEC)};
    if (file.fd < 0)
        return {Failure(WriteFailure(path, errno)), QString()};
    // mkostemp makes the file 0600; fchmod makes sure whatever the platform.
    if (!GiveToFolderGroup(file.fd, path) || !WriteAll(file.fd, key + '\n') || ::fsync(file.fd) != 0) {
        const int error = errno;
        ::unlink(scratch.constData());
        return {Failure(WriteFailure(path, error)), QString()};
    }
    // link() never replaces an existing file: of two first starts exactly one links its key.
    const int linked = ::link(scratch.constData(), QFile::encodeName(path).constData());
    const int linkError = errno;
    ::unlink(scratch.constData());
    if (linked == 0)
        return {{key, QString()}, path};
    if (linkError == EEXIST)
        return {ReadParamKeyFile(path), QString()};
    return {Failure(WriteFailure(path, linkError)), QString()};
}

} // namespace

QString ServerParamKeyFile()
{
    return QStringLiteral(VQ_SERVER_CONFIG_DIR "/param.key");
}

void UseServerParamKeyPlace(const QString& defaultFile)
{
    SetParamKeyPlace({defaultFile, SecretSharing::ServiceGroup});
}

void UseUserParamKeyPlace()
{
    SetParamKeyPlace({});
}

QString CheckParamKeySetting(QString& missingFile)
{
    missingFile.clear();
    if (!ParamKeyText(qgetenv("VQ_PARAM_KEY")).isEmpty())
        return QString();
    const QString path = ParamKeyFilePath();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        missingFile = path;
        return QString();
    }
    const ParamKey key = ReadParamKeyFile(path);
    return key.Ok() ? QString() : key.error;
}

QByteArray GenerateParamKey()
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int AlphabetSize = sizeof Alphabet - 1;
    // Bytes at or above the largest multiple of the alphabet's size are dropped, so every
    // character is equally likely.
    constexpr int Limit = 256 - 256 % AlphabetSize;
    QByteArray key;
    while (key.size() < GeneratedKeyLength) {
        unsigned char random[32];
        if (RAND_bytes(random, sizeof random) != 1)
            throw std::runtime_error("the random generator failed");
        for (const unsigned char byte : random)
            if (byte < Limit && key.size() < GeneratedKeyLength)
                key.append(Alphabet[byte % AlphabetSize]);
    }
    return key;
}

EnsuredParamKey EnsureParamKey()
{
    if (!ParamKeyText(qgetenv("VQ_PARAM_KEY")).isEmpty())
        return {ReadParamKey(), QString()};
    const QString path = ParamKeyFilePath();
    if (QFileInfo::exists(path))
        return {ReadParamKeyFile(path), QString()};
    const QString folderError = MakeOwnerOnlyFolders(QFileInfo(path).absolutePath());
    if (!folderError.isEmpty())
        return {Failure(folderError), QString()};
    const QByteArray key = GenerateParamKey();
    return PublishNewKey(path, key);
}

} // namespace vqserver
