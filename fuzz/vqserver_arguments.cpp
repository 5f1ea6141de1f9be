// Fuzz target: vqserver's command line. The bytes are the words, separated by zero bytes
// (UTF-8). Reading them answers the help, an error of one line, or a command of the table with
// as many arguments as it takes and only the options it accepts; nothing is run.
#include "FuzzSupport.h"

#include "CommandLine.h"

#include <QStringList>

#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vqserver;
    QStringList words;
    if (size > 0)
        for (const QByteArray& word : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0'))
            words.append(QString::fromUtf8(word));
    const ParsedCommandLine line = ParseCommandLine(words);

    if (line.wantsHelp) {
        FUZZ_CHECK(line.command == nullptr, "the help runs no command");
        return 0;
    }
    FUZZ_CHECK(line.error.isEmpty() == (line.command != nullptr), "an error or a command, never both, never neither");
    if (!line.error.isEmpty()) {
        FUZZ_CHECK(!line.error.contains(u'\n'), "an error is one line");
        return 0;
    }
    const AdminCommand& command = *line.command;
    FUZZ_CHECK(line.arguments.size() >= command.minimumArguments && line.arguments.size() <= command.maximumArguments,
               "a command gets as many arguments as it takes");
    const AdminOptions& options = line.options;
    FUZZ_CHECK((command.options & OptionXml) || !options.xml, "--xml only where it applies");
    FUZZ_CHECK((command.options & OptionName) || !options.name, "--name only where it applies");
    FUZZ_CHECK((command.options & OptionKind) || !options.kind, "--kind only where it applies");
    FUZZ_CHECK((command.options & OptionUser) || options.userId == 1, "--user only where it applies");
    FUZZ_CHECK(options.userId >= 1 && options.userId <= std::numeric_limits<int32_t>::max(), "a user id is a positive id");
    // The words of the command were given, in order, with at most the end of options between them.
    QStringList given = words;
    given.removeOne(QStringLiteral("--"));
    FUZZ_CHECK(given.join(u' ').contains(AdminCommandWords(command)), "the command was named");
    return 0;
}
