#include "Vqiniutils.h"

#include "IniText_p.h"

#include "Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands in an ini file's place when it is no regular file.
QString KindOfNonRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("命名管道");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("设备");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    return QStringLiteral("特殊文件");
}

// Opens an existing ini file for reading. False when there is none or it cannot be opened;
// raises an error when something else than a regular file stands in its place, which a read
// would wait on forever (a named pipe) or could not read as text at all.
bool OpenIniFile(QFile& file, const QString& fileName, const char* doing)
{
    // Non-blocking, so that opening a named pipe does not wait for a writer; checked through
    // the descriptor, so that the file checked is the file read.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const mode_t mode = status.st_mode;
        ::close(fd);
        throw Exception(QStringLiteral("配置文件 %1 不是普通文件（是%2），无法%3")
                            .arg(fileName, KindOfNonRegular(mode), QString::fromUtf8(doing)));
    }
    // A regular file never blocks; its reads need no flag.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString& IniFilenameOverride()
{
    static QString fileName;
    return fileName;
}

QString& ExecutablePathOverride()
{
    static QString path;
    return path;
}

std::optional<QString> ReadRawValue(const QString& fileName, const QString& section,
                                    const QString& key)
{
    QFile file;
    if (!OpenIniFile(file, fileName, "读取"))
        return std::nullopt;
    return IniText::Parse(file.readAll()).Value(section, key);
}

bool WriteRawValue(const QString& fileName, const QString& section, const QString& key,
                   const QString& value)
{
    QByteArray old;
    QFile existing;
    if (OpenIniFile(existing, fileName, "写入")) {
        old = existing.readAll();
        existing.close();
    } else if (QFileInfo::exists(fileName)) {
        // There, but not to be read: writing it anew would lose what it holds.
        return false;
    }
    IniText ini = IniText::Parse(old);
    if (!ini.SetValue(section, key, value))
        return false;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ini.ToBytes();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

bool ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  int& value)
{
    const std::optional<QString> raw = ReadRawValue(fileName, section, key);
    if (!raw)
        return false;
    bool ok = false;
    const int parsed = raw->toInt(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

bool ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  bool& value)
{
    const std::optional<QString> raw = ReadRawValue(fileName, section, key);
    if (!raw)
        return false;
    bool ok = false;
    const int parsed = raw->toInt(&ok);
    if (ok) {
        value = parsed != 0;
        return true;
    }
    if (raw->compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (raw->compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   int value)
{
    return WriteRawValue(fileName, section, key, QString::number(value));
}

bool WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   bool value)
{
    return WriteRawValue(fileName, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFilename()
{
    const QString& chosen = IniFilenameOverride();
    return chosen.isEmpty() ? IniFilenameFor(HostExecutablePath()) : chosen;
}

void SetIniFilename(const QString& fileName)
{
    IniFilenameOverride() = fileName;
}

QString HostExecutablePath()
{
    const QString& chosen = ExecutablePathOverride();
    if (!chosen.isEmpty())
        return chosen;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetHostExecutablePath(const QString& path)
{
    ExecutablePathOverride() = path;
}

QString IniFilenameFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not a suffix.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = executablePath.left(executablePath.size() - name.size());
    return dir + base + QStringLiteral(".ini");
}
