#pragma once
// Reads a password for the admin command line: from the terminal without echo (typed twice),
// or as the first line of standard input when that is not a terminal. Never from arguments.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vqserver {

// The password, or nullopt with `error` set.
std::optional<QByteArray> ReadNewPassword(QString& error);
// A password that exists already (typed once), or nullopt with `error` set.
std::optional<QByteArray> ReadPassword(const char* prompt, QString& error);

} // namespace vqserver
