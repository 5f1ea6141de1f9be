#pragma once
// The commands of vqserver, the reference server's admin command line.
#include <QStringList>
#include <QTextStream>

namespace vqserver {

// Runs the command in `arguments` (without the program name); answers the exit status:
// 0 done, 1 a usage or database error, 2 a business method that answered a negative code.
int RunAdminCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The help text: what the tool is for, one line per command, the options.
QString AdminUsage();

} // namespace vqserver
