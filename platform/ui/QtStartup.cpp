#include "QtStartup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen and minimal platforms have no window manager to tell a window's size limits;
// they say so once per window, which is noise for a headless run.
bool IsPlatformSizeHintNotice(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (IsPlatformSizeHintNotice(type, message))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void EnsureRuntimeDirectory()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString path = QDir::temp().filePath(QStringLiteral("runtime-%1").arg(::getuid()));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A directory that another user made, or that stays open to others, is not used: Qt then
    // falls back on its own choice and says why.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()
        || info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
        return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
}

} // namespace

void PrepareQtStart()
{
    EnsureRuntimeDirectory();
    static bool installed = false;
    if (!installed) {
        installed = true;
        previousHandler = qInstallMessageHandler(FilterMessages);
    }
}
