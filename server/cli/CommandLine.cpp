/*
 * Turns the words of a command line into a table row, its arguments and its options, or into a
 * one-line error. Options are taken out first, wherever they stand, and recorded both as values
 * and as a set of bits; the words left over name the command and its arguments. Only once the row
 * is known can the argument count, the options and the --user value be checked against it. The
 * first error ends the work, and a result with an error or a help request carries no command.
 */
#include "CommandLine.h"

#include <limits>

namespace vqserver {

namespace {

struct OptionSpec {
    const char* word;
    AdminOption bit;
    bool takesValue;
};

// A new option needs a row here and a case in TakeValue, or in the flag branch of TakeOptions if
// it takes no value. The order of the rows is the order in which OptionWords names options in a
// message.
constexpr OptionSpec Options[] = {
    {"--user", OptionUser, true},
    {"--xml", OptionXml, false},
    {"--name", OptionName, true},
    {"--kind", OptionKind, true},
    {"--login", OptionLogin, true},
    {"--admin", OptionAdmin, false},
    {"--hash-cost", OptionHashCost, true},
    {"--as", OptionAs, true},
    {"--ca", OptionCa, true},
    {"--from", OptionFrom, true},
    {"--to", OptionTo, true},
    {"--format", OptionFormat, true},
    {"--head", OptionHead, false},
    {"--since-head", OptionSinceHead, true},
};

std::optional<QDate> ParseDay(const QString& text)
{
    // A day that does not exist, such as 2019-02-30, gives an invalid QDate and is refused like a
    // malformed one.
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

const OptionSpec* FindOption(const QString& word)
{
    for (const OptionSpec& option : Options)
        if (word == QLatin1String(option.word))
            return &option;
    return nullptr;
}

bool IsGroup(const QString& word)
{
    // Rows without a group are skipped, so an empty word is not taken for a group.
    for (const AdminCommand& command : AdminCommands())
        if (*command.group && word == QLatin1String(command.group))
            return true;
    return false;
}

QStringList CommandsOfGroup(const QString& group)
{
    QStringList names;
    for (const AdminCommand& command : AdminCommands())
        if (group == QLatin1String(command.group))
            names.append(QString::fromLatin1(command.name));
    return names;
}

const AdminCommand* FindCommand(const QString& group, const QString& name)
{
    // Both words must match, because names repeat between groups: list stands alone and also under
    // account-set, user, grant and encryption.
    for (const AdminCommand& command : AdminCommands())
        if (group == QLatin1String(command.group) && name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Stores an option's value; false (and an error) when the value is unusable.
bool TakeValue(const OptionSpec& option, const QString& value, ParsedCommandLine& line)
{
    switch (option.bit) {
    case OptionUser:
        // A user id for most commands, a login too where the command says so: checked once
        // the command is known.
        line.options.userText = value;
        // A word that is not an id leaves userId as it was, 1 unless an earlier --user set it; the
        // text kept above is what the later check looks at.
        line.options.userId = ParseId(value).value_or(line.options.userId);
        return true;
    case OptionFrom:
    case OptionTo: {
        const std::optional<QDate> day = ParseDay(value);
        if (!day) {
            line.error = QStringLiteral("%1 needs a date yyyy-MM-dd").arg(QLatin1String(option.word));
            return false;
        }
        (option.bit == OptionFrom ? line.options.from : line.options.to) = day;
        return true;
    }
    case OptionFormat:
        if (value != QLatin1String("table") && value != QLatin1String("tsv")) {
            line.error = QStringLiteral("--format is table or tsv");
            return false;
        }
        line.options.tsv = value == QLatin1String("tsv");
        return true;
    case OptionSinceHead:
        line.options.sinceHead = value;
        return true;
    case OptionName:
        line.options.name = value;
        return true;
    case OptionKind:
        line.options.kind = value;
        return true;
    case OptionLogin:
        line.options.login = value;
        return true;
    case OptionHashCost:
        if (value != QLatin1String("interactive") && value != QLatin1String("moderate")) {
            line.error = QStringLiteral("--hash-cost is interactive or moderate");
            return false;
        }
        line.options.hashCost = value;
        return true;
    case OptionAs:
        line.options.as = value;
        return true;
    case OptionCa:
        line.options.caFile = value;
        return true;
    case OptionXml:
    case OptionAdmin:
    case OptionHead:
    case OptionUserLogin:
        break;
    }
    return true;
}

// Takes the options out of `words`; answers the other words, and the options seen as bits.
QStringList TakeOptions(const QStringList& words, ParsedCommandLine& line, unsigned* seen)
{
    QStringList positional;
    bool optionsEnded = false;
    // An error set anywhere in the body, also inside TakeValue, ends the loop at this test, so the
    // first error is the one reported.
    for (qsizetype i = 0; i < words.size() && line.error.isEmpty(); ++i) {
        const QString& word = words[i];
        // Only a double dash marks an option, so "-1" is an ordinary argument. After a lone "--"
        // even "--xml" is one.
        if (optionsEnded || !word.startsWith(QStringLiteral("--"))) {
            positional.append(word);
            continue;
        }
        if (word == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QStringLiteral("--help")) {
            line.wantsHelp = true;
            continue;
        }
        // This option has no bit in the set of seen options; whether it applies is decided later
        // from the command's argument text.
        if (word == QStringLiteral("--pg")) {
            if (i + 1 >= words.size()) {
                line.error = QStringLiteral("--pg needs a connection string");
                break;
            }
            line.options.pgConnection = words[++i];
            continue;
        }
        const OptionSpec* option = FindOption(word);
        if (!option) {
            line.error = QStringLiteral("unknown option %1").arg(ShownWord(word));
            break;
        }
        *seen |= option->bit;
        if (!option->takesValue) {
            if (option->bit == OptionXml)
                line.options.xml = true;
            else if (option->bit == OptionAdmin)
                line.options.admin = true;
            else if (option->bit == OptionHead)
                line.options.head = true;
            continue;
        }
        if (i + 1 >= words.size()) {
            line.error = QStringLiteral("%1 needs a value").arg(ShownWord(word));
            break;
        }
        // The next word is taken as the value whatever it looks like: "--name --xml" sets the name
        // to "--xml" and does not switch XML on. The result can be ignored because a refused value
        // has filled the error, which the loop tests.
        TakeValue(*option, words[++i], line);
    }
    return positional;
}

QString OptionWords(unsigned bits)
{
    QStringList words;
    // Names the options in a set of bits for a message. A bit without a row, such as
    // OptionUserLogin, adds nothing.
    for (const OptionSpec& option : Options)
        if (bits & option.bit)
            words.append(QString::fromLatin1(option.word));
    return words.join(QStringLiteral(", "));
}

} // namespace

QString ShownWord(const QString& word)
{
    QString shown;
    for (const QChar c : word) {
        // An escape character (0x1b) comes out as the four characters \x1b, and a line break as
        // \x0a.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
}

std::optional<int64_t> ParseId(const QString& text)
{
    // Ten digits are enough for 2147483647, and the bound keeps the conversion below from
    // overflowing: even 9999999999 fits in 64 bits.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    // toLongLong alone would also accept a sign or surrounding spaces, so "+5" and " 5" are
    // refused here. Leading zeros pass within the ten characters.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qlonglong value = text.toLongLong();
    if (value < 1 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return value;
}

ParsedCommandLine ParseCommandLine(const QStringList& words)
{
    ParsedCommandLine line;
    unsigned seen = 0;
    // Options come out before the command is looked for, so they may stand in front of it, as in
    // "--xml list DATABASE 12".
    QStringList positional = TakeOptions(words, line, &seen);
    if (!positional.isEmpty() && positional.front() == QStringLiteral("help"))
        line.wantsHelp = true;
    if (line.wantsHelp || !line.error.isEmpty())
        return line;
    if (positional.isEmpty()) {
        line.error = QStringLiteral("no command given");
        return line;
    }
    const QString first = positional.takeFirst();
    QString group;
    QString name = first;
    // A word that names a group is always read as one, so a command without a group must not share
    // its name with a group.
    if (IsGroup(first)) {
        if (positional.isEmpty()) {
            line.error = QStringLiteral("%1 needs a command: %2").arg(first, CommandsOfGroup(first).join(QStringLiteral(", ")));
            return line;
        }
        group = first;
        name = positional.takeFirst();
    }
    line.command = FindCommand(group, name);
    if (!line.command) {
        // The words are filled in by a single arg call, so a "%2" typed by the user is not
        // replaced in turn. The group needs no ShownWord because it equals a word of the table.
        line.error = group.isEmpty() ? QStringLiteral("unknown command %1").arg(ShownWord(name))
                                     : QStringLiteral("unknown command %1 %2 (%1 takes %3)")
                                           .arg(group, ShownWord(name), CommandsOfGroup(group).join(QStringLiteral(", ")));
        return line;
    }
    const QString words_ = AdminCommandWords(*line.command);
    if (line.options.pgConnection) {
        // Refuses the connection for methods, which takes no arguments, and for session revoke,
        // which starts with SERVER.
        if (!QString::fromLatin1(line.command->arguments).startsWith(QStringLiteral("DATABASE"))) {
            line.error = QStringLiteral("--pg does not apply to %1").arg(words_);
            // The row was already found, so it has to be cleared again with each error from here
            // on; callers may then rely on a command being set only for a usable line.
            line.command = nullptr;
            return line;
        }
        // The connection string stands in the place of the database file.
        positional.prepend(*line.options.pgConnection);
    }
    // The count is checked after the connection string was put in front, so the same limits hold
    // with and without --pg: "--pg CONNECTION call METHOD" has 2 arguments and passes the minimum
    // of 2.
    if (positional.size() < line.command->minimumArguments || positional.size() > line.command->maximumArguments) {
        line.error = QStringLiteral("%1 takes %2").arg(words_, QString::fromLatin1(line.command->arguments));
        line.command = nullptr;
        return line;
    }
    // Keeps the bits that were seen but are not in the row. For "methods --xml" the row allows
    // none, so the bit of --xml remains and is named in the message.
    if (const unsigned foreign = seen & ~line.command->options) {
        line.error = QStringLiteral("%1 does not apply to %2").arg(OptionWords(foreign), words_);
        line.command = nullptr;
        return line;
    }
    // The seen bit guarantees that userText is set, so it can be dereferenced. A command with
    // OptionUserLogin skips the test and has to interpret the text itself.
    if ((seen & OptionUser) && !(line.command->options & OptionUserLogin) && !ParseId(*line.options.userText)) {
        line.error = QStringLiteral("--user needs a user id (a positive whole number)");
        line.command = nullptr;
        return line;
    }
    // The same day for both is allowed and means that single day.
    if (line.options.from && line.options.to && *line.options.from > *line.options.to) {
        line.error = QStringLiteral("--from is after --to");
        line.command = nullptr;
        return line;
    }
    line.arguments = positional;
    return line;
}

} // namespace vqserver
