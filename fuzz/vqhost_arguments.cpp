// Fuzz target: vqhost's command line. The bytes are the words after the program's name,
// separated by zero bytes (UTF-8). Reading them answers options, or the help, or an error;
// options read again from the words they stand for give the same options.
#include "FuzzSupport.h"

#include "HostOptions.h"

#include <QStringList>

#include <cstdint>

namespace {

QStringList WordsOf(const HostOptions& options)
{
    QStringList words{QStringLiteral("vqhost"), QStringLiteral("--user"), QString::number(options.userId)};
    if (!options.databasePath.isEmpty())
        words << QStringLiteral("--database") << options.databasePath;
    if (!options.screenshotPath.isEmpty())
        words << QStringLiteral("--screenshot") << options.screenshotPath;
    if (!options.modulePath.isEmpty())
        words << QStringLiteral("--module") << options.modulePath;
    if (options.accountSet)
        words << QStringLiteral("--account-set") << QString::number(*options.accountSet);
    return words;
}

bool Same(const HostOptions& a, const HostOptions& b)
{
    return a.databasePath == b.databasePath && a.userId == b.userId && a.screenshotPath == b.screenshotPath
        && a.modulePath == b.modulePath && a.accountSet == b.accountSet;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList words{QStringLiteral("vqhost")};
    if (size > 0)
        for (const QByteArray& word : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0'))
            words.append(QString::fromUtf8(word));
    QString error;
    bool helpAsked = false;
    const std::optional<HostOptions> options = ParseHostOptions(words, error, &helpAsked);

    if (helpAsked) {
        FUZZ_CHECK(!options && error.contains(QStringLiteral("vqhost")), "the help is given, and names the program");
        return 0;
    }
    FUZZ_CHECK(options.has_value() == error.isEmpty(), "options or an error, never both, never neither");
    if (!options)
        return 0;
    QString again;
    const std::optional<HostOptions> reread = ParseHostOptions(WordsOf(*options), again);
    FUZZ_CHECK(reread && Same(*reread, *options), "the options read again from their words are the same");
    return 0;
}
