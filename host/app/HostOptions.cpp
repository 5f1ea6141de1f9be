/*
 * Turns the host's command line into a HostOptions, or answers no options and a text in error.
 * QCommandLineParser splits the words, then checks run in a fixed order: syntax, help, stray
 * words, empty values, numbers, and last the combinations that exclude or need each other. The
 * first check that fails ends the reading, so one mistake is reported at a time. Later checks lean
 * on earlier ones, so their order matters.
 */
#include "HostOptions.h"

#include <QCommandLineParser>

// The first word is taken as the program's name and skipped. On success error keeps whatever the
// caller passed in, and helpAsked is only ever set to true, so both should start out empty and
// false.
std::optional<HostOptions> ParseHostOptions(const QStringList& arguments, QString& error, bool* helpAsked)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference host of the classification switch module"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Server database file; it must exist (default: the host's own demo database, made on first start)."), QStringLiteral("PATH"));
    // The default passes through the same toInt as a typed value, so leaving out --user gives 1.
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Id of the logged-in user (default 1)."), QStringLiteral("ID"), QStringLiteral("1"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Write the window to a PNG after start-up and exit. Every message box is written to standard error and answered with its default button; the exit code is 2 when one was an error."), QStringLiteral("FILE"));
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Module library to load."), QStringLiteral("PATH"));
    const QCommandLineOption accountSet(QStringLiteral("account-set"), QStringLiteral("Account set to choose after start-up."), QStringLiteral("ID"));
    const QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("PostgreSQL database of a team (libpq connection string or URI; the password from PGPASSFILE, ~/.pgpass or PGPASSWORD)."), QStringLiteral("CONNECTION"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Log in to vqserverd at HOST:PORT (several: comma-separated) instead of the embedded server."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Certificate authority (PEM) to check the server's certificate with."), QStringLiteral("FILE"));
    const QCommandLineOption plaintext(QStringLiteral("plaintext-loopback-dev"), QStringLiteral("Development only: no TLS, for a server on this machine."));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("User name to fill into the login dialog."), QStringLiteral("NAME"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"), QStringLiteral("Read the password from standard input instead of the login dialog (needs --login)."));
    parser.addOptions({database, pg, user, screenshot, module, accountSet, server, ca, plaintext, login, passwordStdin});
    // parse() reports a failure to the caller, where process() would print it and exit the
    // program.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // Help wins over the checks below, so "--help stray" still gives the help, but an unknown
    // option beside it has already failed in parse().
    if (parser.isSet(QStringLiteral("help"))) {
        // Read before the application object exists, Qt cannot name the program itself.
        error = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vqhost"));
        if (helpAsked)
            *helpAsked = true;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // An empty value is a mistake (an unset variable in a script), never the default.
    for (const QCommandLineOption* named : {&database, &pg, &screenshot, &module, &server, &ca, &login}) {
        // value() is empty for an absent option too, so isSet() has to tell the two apart. --user
        // and --account-set can stay off the list because toInt refuses an empty text.
        if (parser.isSet(*named) && parser.value(*named).isEmpty()) {
            error = QStringLiteral("--%1 needs a value, not an empty text").arg(named->names().first());
            return std::nullopt;
        }
    }
    HostOptions options;
    options.databasePath = parser.value(database);
    options.pgConnection = parser.value(pg);
    if (!options.databasePath.isEmpty() && !options.pgConnection.isEmpty()) {
        error = QStringLiteral("--database and --pg exclude each other");
        return std::nullopt;
    }
    bool ok = false;
    // toInt also fails on overflow: "2147483648" is refused just like "7x".
    options.userId = parser.value(user).toInt(&ok);
    if (!ok) {
        error = QStringLiteral("--user needs a whole number, not \"%1\"").arg(parser.value(user));
        return std::nullopt;
    }
    options.screenshotPath = parser.value(screenshot);
    options.modulePath = parser.value(module);
    // Without this test an absent option would reach toInt as an empty text and be refused; as it
    // is, accountSet stays unset, which differs from 0.
    if (parser.isSet(accountSet)) {
        const int id = parser.value(accountSet).toInt(&ok);
        if (!ok) {
            error = QStringLiteral("--account-set needs a whole number, not \"%1\"").arg(parser.value(accountSet));
            return std::nullopt;
        }
        options.accountSet = id;
    }
    // Empty pieces are dropped: "a:1,,b:2" gives two targets.
    if (parser.isSet(server))
        options.serverTargets = parser.value(server).split(u',', Qt::SkipEmptyParts);
    options.caFile = parser.value(ca);
    options.plaintextLoopbackDev = parser.isSet(plaintext);
    options.loginName = parser.value(login);
    options.passwordStdin = parser.isSet(passwordStdin);
    if (options.serverTargets.isEmpty() && (parser.isSet(ca) || options.plaintextLoopbackDev || options.passwordStdin)) {
        error = QStringLiteral("--ca, --plaintext-loopback-dev and --password-stdin go with --server");
        return std::nullopt;
    }
    if (!options.serverTargets.isEmpty() && (!options.databasePath.isEmpty() || !options.pgConnection.isEmpty())) {
        error = QStringLiteral("--server excludes --database and --pg: the server has its own database");
        return std::nullopt;
    }
    // A server is certain here, since --password-stdin without one was refused above.
    if (options.passwordStdin && options.loginName.isEmpty()) {
        error = QStringLiteral("--password-stdin needs --login");
        return std::nullopt;
    }
    return options;
}
