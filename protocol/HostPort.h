#pragma once
// Addresses of vqserverd instances as both sides write them: "HOST:PORT" or "[IPV6]:PORT".
#include <QString>

#include <optional>

struct HostPort {
    QString host;
    int port = 0;
};

// Splits "HOST:PORT" or "[IPV6]:PORT" (port 0: any free one, for listening); nullopt when
// malformed.
std::optional<HostPort> ParseHostPort(const QString& target);
// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const QString& host);
