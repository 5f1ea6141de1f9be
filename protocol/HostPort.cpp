/*
 * Splits an address text into host and port, and tells by text and number alone, without a name
 * lookup, whether a host is the local machine.
 */
#include "HostPort.h"

#include <arpa/inet.h>

#include <algorithm>

std::optional<HostPort> ParseHostPort(const QString& target)
{
    QString host;
    QString port;
    if (target.startsWith(u'[')) {
        const qsizetype close = target.indexOf(u']');
        // The "]" needs a ":" right after it. In "[::1]:80" close is 4, so the host is characters
        // 1 to 3 and the port starts at 6.
        if (close < 0 || close + 1 >= target.size() || target[close + 1] != u':')
            return std::nullopt;
        host = target.mid(1, close - 1);
        port = target.mid(close + 2);
    } else {
        const qsizetype colon = target.lastIndexOf(u':');
        // More than one colon means an IPv6 address without brackets, where the port cannot be
        // told apart: "::1:80" is refused.
        if (colon <= 0 || target.indexOf(u':') != colon)
            return std::nullopt;
        host = target.left(colon);
        port = target.mid(colon + 1);
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    if (host.isEmpty() || port.isEmpty() || !ok || number < 0 || number > 65535)
        return std::nullopt;
    return HostPort{host, number};
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    unsigned char address[16];
    if (inet_pton(AF_INET, text.constData(), address) == 1)
        return address[0] == 127;
    if (inet_pton(AF_INET6, text.constData(), address) == 1) {
        static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::equal(address, address + 16, loopback);
    }
    return false;
}
