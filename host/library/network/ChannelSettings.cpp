/*
 * Checks the server targets in order and answers with the first problem found, before any channel
 * is created.
 */
#include "ChannelSettings.h"

QString CheckChannelSettings(const ChannelSettings& settings)
{
    if (settings.targets.isEmpty())
        return QStringLiteral("没有指定服务器地址");
    for (const QString& target : settings.targets) {
        const std::optional<HostPort> hostPort = ParseHostPort(target);
        if (!hostPort || hostPort->port == 0)
            return QStringLiteral("服务器地址 %1 不是 主机:端口 的形式").arg(target);
        // One remote target refuses the whole list, because all channels share the same
        // unencrypted credentials.
        if (settings.plaintextLoopbackDev && !IsLoopbackHost(hostPort->host))
            return QStringLiteral("未加密的连接只允许用于本机地址，%1 不是本机地址").arg(target);
    }
    return QString();
}
