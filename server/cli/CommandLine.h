#pragma once
// Reads a vqserver command line against the command table: finds the command (one word, or a
// group and a command), takes the options out wherever they stand, and checks the number of
// arguments and that each option applies to the command.
#include "AdminCommandTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vqserver {

struct ParsedCommandLine {
    const AdminCommand* command = nullptr;
    QStringList arguments;
    AdminOptions options;
    bool wantsHelp = false;
    QString error;   // one line; empty when the line is usable
};

ParsedCommandLine ParseCommandLine(const QStringList& words);

// A word of the command line as an error message shows it: control characters (a line
// break, an escape) written as \xNN, so that a message stays one line and changes no terminal.
QString ShownWord(const QString& word);

// A positive id of at most 2^31 - 1, written as plain digits.
std::optional<int64_t> ParseId(const QString& text);

} // namespace vqserver
