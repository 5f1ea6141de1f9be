/*
 * Stages a file in three steps: the constructor checks the target and creates an empty temporary
 * file beside it, the caller fills that file, and Commit renames it over the target. Until a
 * Commit succeeds, the destructor deletes the temporary file. Failures become an EFileWriteError
 * whose reason is mostly derived from errno.
 */
#include "StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The permissions a newly created file gets under the process's umask; the temporary file
// is created private, but the finished file should look like any other the user saves.
QFile::Permissions DefaultNewFilePermissions()
{
    // umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions permissions;
    if (mode & S_IRUSR) permissions |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) permissions |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) permissions |= QFile::ReadGroup;
    if (mode & S_IWGRP) permissions |= QFile::WriteGroup;
    if (mode & S_IROTH) permissions |= QFile::ReadOther;
    if (mode & S_IWOTH) permissions |= QFile::WriteOther;
    return permissions;
}

}  // namespace

EFileWriteError TStagedFile::Error(const QString& targetPath, const QString& reason)
{
    return EFileWriteError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(targetPath), reason));
}

QString TStagedFile::ReasonOfErrno(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件超出允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一段不是文件夹");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    // No system error was recorded, and strerror(0) would describe a success.
    case 0:
        return QStringLiteral("写入失败");
    default:
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

TStagedFile::TStagedFile(const QString& targetPath) : FTargetPath(QFileInfo(targetPath).absoluteFilePath())
{
    if (targetPath.isEmpty())
        throw Error(targetPath, QStringLiteral("没有给出文件名"));
    const QFileInfo target(FTargetPath);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        throw Error(FTargetPath, QStringLiteral("文件夹不存在"));
    if (!folder.isDir())
        throw Error(FTargetPath, QStringLiteral("路径中有一段不是文件夹"));
    if (target.exists() && target.isDir())
        throw Error(FTargetPath, QStringLiteral("同名的文件夹已存在"));
    // A device or pipe is never replaced by a file of ours.
    if (target.exists() && !target.isFile())
        throw Error(FTargetPath, QStringLiteral("不是普通文件"));

    // Staying in the target's folder keeps the later rename within one file system. The X's become
    // unique characters, so "a.xls" may be staged as ".a.xls.Kd81xQ".
    QTemporaryFile temp(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    // The QTemporaryFile is local; with auto-removal on, the file would vanish when the
    // constructor returns.
    temp.setAutoRemove(false);
    // Cleared so that a stale error is not reported; if open fails and leaves it 0, the reason
    // given is missing permission.
    errno = 0;
    if (!temp.open())
        throw Error(FTargetPath, ReasonOfErrno(errno == 0 ? EACCES : errno));
    FTempPath = temp.fileName();
    temp.close();
}

TStagedFile::~TStagedFile()
{
    if (!FCommitted && !FTempPath.isEmpty())
        QFile::remove(FTempPath);
}

void TStagedFile::Commit()
{
    const QFileInfo target(FTargetPath);
    // Set before the rename, so the target never appears with the temporary file's private
    // permissions; an existing target's permissions carry over.
    const QFile::Permissions permissions =
        target.exists() ? QFile::permissions(FTargetPath) : DefaultNewFilePermissions();
    QFile::setPermissions(FTempPath, permissions);
    // rename() replaces an existing target atomically; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(FTempPath).constData(), QFile::encodeName(FTargetPath).constData()) != 0) {
        // Saved first, because removing the file may overwrite errno.
        const int errnum = errno;
        QFile::remove(FTempPath);
        // An empty path tells the destructor that nothing is left to remove.
        FTempPath.clear();
        throw Error(FTargetPath, ReasonOfErrno(errnum));
    }
    FCommitted = true;
}
