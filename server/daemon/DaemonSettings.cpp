/*
 * Turns the daemon's command line, and the config files it names, into one DaemonSettings value,
 * or into nothing plus an error text. Both sources end in Apply, which finds the name in a single
 * option table and lets that entry's setter check and store the value. ParseDaemonArguments reads
 * the config files first, then the flags over them, and last requires exactly one kind of
 * database. The certificate, key and database files are not opened here.
 */
#include "DaemonSettings.h"

#include <QFile>
#include <QTextStream>

#include <functional>
#include <limits>

namespace vqserverd {

// The defaults and names here are plain text: a change to DaemonSettings or to the table in
// Options() has to be repeated by hand. Adjacent literals join into one string, which is how the
// fault-drill lines are appended in that build.
const char* const DaemonUsage = R"(usage: vqserverd [--config FILE] [--NAME VALUE ...]

Serves the business server over gRPC with TLS. Settings, in a config file as "NAME = VALUE"
lines or as flags (flags win):

  listen ADDRESS:PORT          where to listen (default 127.0.0.1:50051, loopback only)
  database FILE                the server's SQLite database (must exist), or
  pg CONNECTION                its PostgreSQL database (libpq connection string or URI;
                               the password from PGPASSFILE or ~/.pgpass, never here)
  cert FILE, key FILE          the server's PEM certificate chain and private key
  plaintext-loopback-dev       development only: no TLS; refused for non-loopback addresses
  workers N                    business calls run at once (default 8)
  max-request-bytes N          largest request taken (default 1048576)
  max-reply-bytes N            largest answer sent (default 268435456)
  max-reply-bytes-in-flight N  answers on their way out at once, across calls, each counted
                               twice (built, and written for the wire); a list beyond it is
                               answered "busy" (default 1073741824)
  session-minutes N            absolute end of a login session, however used (default 720)
  session-idle-minutes N       a session unused this long ends before (default 60)
  login-failure-delay-ms N     delay of a refused login, times the failures in a row of its
                               name or of its address, whichever are more (at most 8 times)
  login-threads N              logins hashed at once (default half the cores); each hash
                               takes 64 MiB while it runs
  login-queue N                logins waiting for a hash thread (default 64); more are
                               answered "too many logins" at once. Business calls never wait
                               for logins: they have threads of their own
  tls-handshake-seconds N      a connection must finish its TLS handshake in this time
                               (default 20)
  shutdown-grace-seconds N     on SIGTERM, how long running calls may take to finish

The TLS key, the parameter key (VQ_PARAM_KEY, else the file VQ_PARAM_KEY_FILE names, else
param.key in the server's configuration folder) and, when pg names a passfile, the config
files must be mode 600, or 640 owned by root and given to the service's group; the password
file (passfile, else PGPASSFILE) must be 600: anything else is refused at start.
)"
#ifdef VQSERVERD_FAULT_DRILLS
    R"(  pause-before-commit-ms N     fault drills only: hold every change before its commit
  hold-login-ms N              fault drills only: hold every login before its hash
)"
#endif
    ;

namespace {

using Setter = std::function<bool(DaemonSettings&, const QString&)>;

// The setter stores the value before judging it, so an empty one does clear the field; it also
// returns false, and the parse is then given up.
Setter Text(QString DaemonSettings::*field)
{
    return [field](DaemonSettings& settings, const QString& value) {
        settings.*field = value;
        return !value.isEmpty();
    };
}

// Accepts whole decimal numbers that fit an int and are at least the minimum, and leaves the field
// alone otherwise. For workers, with minimum 1, "8" is stored while "0", "8x" and "3000000000" are
// refused.
Setter Number(int DaemonSettings::*field, int minimum)
{
    return [field, minimum](DaemonSettings& settings, const QString& value) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < minimum)
            return false;
        settings.*field = number;
        return true;
    };
}

// Only these six lower-case words are known; "True" or "on" is a bad value, not a silent false.
Setter Flag(bool DaemonSettings::*field)
{
    return [field](DaemonSettings& settings, const QString& value) {
        if (value == QLatin1String("true") || value == QLatin1String("1") || value == QLatin1String("yes"))
            settings.*field = true;
        else if (value == QLatin1String("false") || value == QLatin1String("0") || value == QLatin1String("no"))
            settings.*field = false;
        else
            return false;
        return true;
    };
}

// One setting, known by the same name in a config file and, after two dashes, on the command line.
struct Option {
    const char* name;
    // Matters on the command line only, where it decides whether the next word belongs to this
    // flag. The config file reader does not look at it.
    bool takesValue;
    Setter set;
};

const std::vector<Option>& Options()
{
    // Built once, on first use, and never changed afterwards, so the pointers FindOption returns
    // stay valid for the rest of the program.
    static const std::vector<Option> options = {
        {"listen", true, Text(&DaemonSettings::listen)},
        {"database", true, Text(&DaemonSettings::database)},
        {"pg", true, Text(&DaemonSettings::pg)},
        {"cert", true, Text(&DaemonSettings::certFile)},
        {"key", true, Text(&DaemonSettings::keyFile)},
        {"plaintext-loopback-dev", false, Flag(&DaemonSettings::plaintextLoopbackDev)},
        {"workers", true, Number(&DaemonSettings::workers, 1)},
        {"max-request-bytes", true, Number(&DaemonSettings::maxRequestBytes, 1024)},
        {"max-reply-bytes", true, Number(&DaemonSettings::maxReplyBytes, 1024)},
        {"max-reply-bytes-in-flight", true, Number(&DaemonSettings::maxReplyBytesInFlight, 1024)},
        {"session-minutes", true, Number(&DaemonSettings::sessionMinutes, 1)},
        {"session-idle-minutes", true, Number(&DaemonSettings::sessionIdleMinutes, 1)},
        {"login-failure-delay-ms", true, Number(&DaemonSettings::loginFailureDelayMs, 0)},
        {"login-threads", true, Number(&DaemonSettings::loginThreads, 1)},
        {"login-queue", true, Number(&DaemonSettings::loginQueue, 0)},
        {"tls-handshake-seconds", true, Number(&DaemonSettings::tlsHandshakeSeconds, 1)},
        {"shutdown-grace-seconds", true, Number(&DaemonSettings::shutdownGraceSeconds, 0)},
#ifdef VQSERVERD_FAULT_DRILLS
        // Only the tests' build of the program holds changes back; the shipped one has no such hook.
        {"pause-before-commit-ms", true, Number(&DaemonSettings::pauseBeforeCommitMs, 0)},
        {"hold-login-ms", true, Number(&DaemonSettings::holdLoginMs, 0)},
#endif
    };
    return options;
}

const Option* FindOption(const QString& name)
{
    for (const Option& option : Options())
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// The error names the setting but not where it stood; ReadConfigFile adds the path and line for
// values that came from a file.
bool Apply(DaemonSettings& settings, const QString& name, const QString& value, QString& error)
{
    const Option* option = FindOption(name);
    if (!option) {
        error = QStringLiteral("unknown setting %1").arg(name);
        return false;
    }
    if (!option->set(settings, value)) {
        error = QStringLiteral("bad value for %1").arg(name);
        return false;
    }
    return true;
}

// Stops at the first bad line. Settings from the lines before it have been applied by then, so the
// caller must discard them on false.
bool ReadConfigFile(const QString& path, DaemonSettings& settings, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read the config file %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int number = 0;
    while (!in.atEnd()) {
        // Counts blank and comment lines too, so the number in an error matches the line in an
        // editor.
        ++number;
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first equals sign splits the line: "pg = host=db dbname=vq" gives the name "pg"
        // and the value "host=db dbname=vq".
        const qsizetype equals = line.indexOf(u'=');
        const QString name = (equals < 0 ? line : line.left(equals)).trimmed();
        // A bare name means "true", which suits a switch; a bare "workers" also becomes "true" and
        // is refused by its number setter.
        const QString value = equals < 0 ? QStringLiteral("true") : line.mid(equals + 1).trimmed();
        if (!Apply(settings, name, value, error)) {
            error = QStringLiteral("%1 line %2: %3").arg(path).arg(number).arg(error);
            return false;
        }
    }
    return true;
}

} // namespace

// An empty result has two meanings: with an error text the arguments were wrong, with an empty one
// help was asked for. Clearing the error at the start is what lets the caller tell them apart.
std::optional<DaemonSettings> ParseDaemonArguments(const QStringList& arguments, QString& error)
{
    DaemonSettings settings;
    error.clear();
    // The config file first, so that flags override it wherever they stand.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--config"))
            continue;
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("--config needs a file");
            return std::nullopt;
        }
        if (!ReadConfigFile(arguments[i + 1], settings, error))
            return std::nullopt;
        // Several config files are read in the order given, a later one overriding an earlier one,
        // and each is noted here only once it was read in full.
        settings.configFiles << arguments[i + 1];
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // Seen only in the second pass, so an unreadable or faulty config file is reported even
        // when help was asked for.
        if (word == QLatin1String("--help") || word == QLatin1String("-h"))
            return std::nullopt;
        if (word == QLatin1String("--config")) {
            // Steps over the file name, which the first pass has already read; otherwise it would
            // be taken for an unexpected argument.
            ++i;
            continue;
        }
        if (!word.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unexpected argument %1").arg(word);
            return std::nullopt;
        }
        const QString name = word.mid(2);
        // An unknown name gives null here and keeps the value "true"; Apply then reports it as an
        // unknown setting.
        const Option* option = FindOption(name);
        QString value = QStringLiteral("true");
        if (option && option->takesValue) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("%1 needs a value").arg(word);
                return std::nullopt;
            }
            // Takes the next word whatever it looks like: "--workers --cert" tries "--cert" as the
            // number and fails as a bad value.
            value = arguments[++i];
        }
        if (!Apply(settings, name, value, error))
            return std::nullopt;
    }
    // Equal emptiness means both are missing or both are set, and either is an error. The test
    // runs on the merged settings, so a pg flag does not replace a database line in the config
    // file: the two conflict.
    if (settings.database.isEmpty() == settings.pg.isEmpty()) {
        error = settings.pg.isEmpty() ? QStringLiteral("no database given (database FILE or pg CONNECTION)")
                                      : QStringLiteral("database and pg exclude each other");
        return std::nullopt;
    }
    return settings;
}

} // namespace vqserverd
