#pragma once
// Where and how the host reaches vqserverd: one or more instances, TLS with a trusted
// certificate authority, and the limits every call keeps to.
#include "HostPort.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ChannelSettings {
    // Instances as HOST:PORT; the connection moves to the next one when one stops answering.
    QStringList targets;
    // PEM file of the certificate authority to trust; empty: the system's own.
    QString caFile;
    // Development only: no TLS. Accepted for loopback targets only.
    bool plaintextLoopbackDev = false;
    // Deadline of each call, and of a login (a login runs a deliberately slow hash).
    int callDeadlineMs = 30000;
    int loginDeadlineMs = 30000;
    // The largest answer taken (a list of many records travels as one answer).
    int maxReplyBytes = 256 * 1024 * 1024;
};

// Empty when the settings can be used, else why not (for the user).
QString CheckChannelSettings(const ChannelSettings& settings);
