/*
 * Converts chain heads to and from their one-line text form. ChainHeadLine writes the form that
 * ParseHeadLine reads back, so the two must change together. ReadKeptChainHeads takes a file or
 * literal lines, and a single malformed line rejects the whole input, so a check never runs on
 * part of the heads.
 */
#include "KeptChainHeads.h"

#include "CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vqserver::Commands {

namespace {

// Far more than --head prints for any number of account sets an installation has.
constexpr qint64 MaxHeadFileBytes = 16 * 1024 * 1024;

std::optional<ChainHead> ParseHeadLine(const QString& line)
{
    // Eighteen digits stay below the 64-bit limit of about 9.22e18, so the row conversion below
    // cannot overflow.
    static const QRegularExpression Pattern(QStringLiteral("^(-|[0-9]{1,18}) ([0-9]{1,18}):([0-9a-fA-F]{64})$"));
    const QRegularExpressionMatch match = Pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    ChainHead head;
    // A set id that ParseId refuses fails the line; it must not pass as a head without an account
    // set, which is what "-" means.
    if (match.captured(1) != QLatin1String("-")) {
        head.accountSetId = ParseId(match.captured(1));
        if (!head.accountSetId)
            return std::nullopt;
    }
    head.row = match.captured(2).toLongLong();
    // ChangedHeads compares values exactly, case included, so hex kept in either case is brought
    // to one form here.
    head.value = match.captured(3).toLower();
    return head;
}

} // namespace

QString ChainHeadLine(const ChainHead& head)
{
    return QStringLiteral("%1 %2:%3")
        .arg(head.accountSetId ? QString::number(*head.accountSetId) : QStringLiteral("-"))
        .arg(head.row)
        .arg(head.value);
}

std::optional<QList<ChainHead>> ReadKeptChainHeads(const QString& fileOrLines, QString& error)
{
    QString text = fileOrLines;
    // Text with a line feed is never tried as a path. A single line that names no existing file is
    // parsed as a head.
    if (!fileOrLines.contains(u'\n') && QFileInfo(fileOrLines).isFile()) {
        QFile file(fileOrLines);
        if (file.size() > MaxHeadFileBytes || !file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("the chain head file %1 cannot be read, or is too large").arg(fileOrLines);
            return std::nullopt;
        }
        text = QString::fromUtf8(file.readAll());
    }
    QList<ChainHead> heads;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops the carriage return of CRLF files. Blank lines are skipped but still
        // counted, so the number in the error matches the input.
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<ChainHead> head = ParseHeadLine(line);
        if (!head) {
            error = QStringLiteral("--since-head needs a file of chain heads, or the lines, as history --head prints "
                                   "them (SET ID:HEX; SET is - for the rows without an account set); line %1 is not one")
                        .arg(i + 1);
            return std::nullopt;
        }
        heads.append(*head);
    }
    if (heads.isEmpty()) {
        error = QStringLiteral("--since-head was given no chain head");
        return std::nullopt;
    }
    return heads;
}

} // namespace vqserver::Commands
