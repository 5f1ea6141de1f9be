// vqhost: starts the embedded reference server on its database (or logs in to vqserverd),
// loads the module, shows its workspace form.
#include "HostOptions.h"
#include "HostWindow.h"
#include "LoginDialog.h"
#include "ModuleLoader.h"
#include "ReportedMessageBoxes.h"
#include "SessionRenewal.h"

#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "NetworkServerConnection.h"
#include "QtStartup.h"
#include "QtTranslation.h"
#include "StorageLocation.h"
#include "ServerConnection.h"
#include "TApplication.h"
#include "TBusyScope.h"
#include "Vqiniutils.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

int Fail(const QString& text)
{
    QTextStream(stderr) << "vqhost: " << text << Qt::endl;
    return 1;
}

QString DataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The embedded server on its database: a team's PostgreSQL database, or an SQLite file. Only
// the host's own default database is made (with the demonstration data) when missing; a
// database named by --database must exist and is never filled.
std::unique_ptr<IServerConnection> OpenEmbedded(const HostOptions& options, QString& error)
{
    if (!options.pgConnection.isEmpty()) {
        // A team's database is never filled with the demonstration by a host.
        try {
            return std::make_unique<EmbeddedServerConnection>(vqserver::StorageLocation::Postgres(options.pgConnection),
                                                              options.userId);
        } catch (const std::exception& e) {
            error = QStringLiteral("the PostgreSQL database cannot be used: %1").arg(QString::fromUtf8(e.what()));
            return nullptr;
        }
    }
    const bool ownDatabase = options.databasePath.isEmpty();
    const QString databasePath =
        ownDatabase ? QDir(DataDirectory()).filePath(QStringLiteral("demo.sqlite")) : options.databasePath;
    try {
        const vqserver::Demo::SeedResult demo =
            ownDatabase ? vqserver::Demo::CreateDemoDatabaseIfNew(databasePath) : vqserver::Demo::SeedResult{};
        // vqserver administers the same file: its path is told at every start.
        if (demo.seeded)
            QTextStream(stdout) << "vqhost: demo database created at " << databasePath << Qt::endl;
        else
            QTextStream(stdout) << "vqhost: database " << databasePath << Qt::endl;
        if (!demo.createdKeyFile.isEmpty())
            QTextStream(stdout) << "vqhost: parameter key written to " << demo.createdKeyFile << Qt::endl;
        return std::make_unique<EmbeddedServerConnection>(databasePath, options.userId);
    } catch (const std::exception& e) {
        error = QStringLiteral("the server database %1 cannot be used: %2").arg(databasePath, QString::fromUtf8(e.what()));
    }
    return nullptr;
}

// What the status bar names as the database: the SQLite file, the PostgreSQL database's
// name (the connection text may hold a password, so nothing else of it), or the servers.
QString ServerDescription(const HostOptions& options)
{
    if (!options.serverTargets.isEmpty())
        return options.serverTargets.join(QStringLiteral(", "));
    if (!options.pgConnection.isEmpty()) {
        static const QRegularExpression dbname(QStringLiteral("(?:^|\\s)dbname\\s*=\\s*'?([^'\\s]+)"));
        const QRegularExpressionMatch match = dbname.match(options.pgConnection);
        return match.hasMatch() ? QStringLiteral("PostgreSQL %1").arg(match.captured(1)) : QStringLiteral("PostgreSQL");
    }
    return options.databasePath.isEmpty() ? QDir(DataDirectory()).filePath(QStringLiteral("demo.sqlite"))
                                          : options.databasePath;
}

// A login to vqserverd: through the login dialog, or with a password from standard input.
std::unique_ptr<IServerConnection> OpenNetwork(const HostOptions& options, QString& error)
{
    ChannelSettings settings;
    settings.targets = options.serverTargets;
    settings.caFile = options.caFile;
    settings.plaintextLoopbackDev = options.plaintextLoopbackDev;
    std::unique_ptr<NetworkServerConnection> connection;
    try {
        connection = std::make_unique<NetworkServerConnection>(settings);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return nullptr;
    }
    if (options.passwordStdin) {
        QTextStream in(stdin);
        const QByteArray password = in.readLine().toUtf8();
        error = connection->LogIn(options.loginName, password);
        if (!error.isEmpty())
            return nullptr;
        return connection;
    }
    LoginDialog dialog(*connection, options.serverTargets.join(QStringLiteral(", ")), options.loginName);
    if (dialog.exec() != QDialog::Accepted) {
        error = QStringLiteral("login cancelled");
        return nullptr;
    }
    return connection;
}

// The exit code of a screenshot run in which the module reported an error in a box.
constexpr int ErrorBoxShownExit = 2;

// Writes the window to a PNG once start-up has settled: after a moment for the first paints,
// and never while a server call is under way (its wait runs this timer too), then quits.
void ShootWhenSettled(HostWindow& window, const QString& path, int& result)
{
    auto* settle = new QTimer(&window);
    settle->setInterval(50);
    QObject::connect(settle, &QTimer::timeout, &window, [settle, &window, path, &result] {
        if (TBusyScope::Active())
            return;
        settle->stop();
        const QPixmap shot = window.grab();
        if (!shot.save(path, "PNG")) {
            QTextStream(stderr) << "vqhost: cannot write " << path << Qt::endl;
            result = 1;
        }
        QApplication::quit();
    });
    QTimer::singleShot(800, settle, qOverload<>(&QTimer::start));
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before Qt starts, so that --help and usage errors need no
    // display.
    QString error;
    bool helpAsked = false;
    const std::optional<HostOptions> options = ParseHostOptions(ArgumentsOf(argc, argv), error, &helpAsked);
    if (helpAsked) {
        QTextStream(stdout) << error;
        return 0;
    }
    if (!options)
        return Fail(error);

    PrepareQtStart();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vqhost"));
    QApplication::setOrganizationName(QStringLiteral("vqQuorvantelix"));
    QString translations;
    if (!InstallQtChineseTranslation(&translations))
        QTextStream(stderr) << "vqhost: Qt's Chinese translation is not in " << translations
                            << "; Qt's own texts stay English" << Qt::endl;

    TApplication application;
    application.SetTitle(QStringLiteral("vqhost"));
    // Without a person no box may wait for a click: in screenshot mode each is reported and
    // answered with its default button.
    QTextStream errors(stderr);
    ReportedMessageBoxes reportedBoxes(errors);
    std::optional<TScopedMessageBoxService> unattended;
    if (!options->screenshotPath.isEmpty())
        unattended.emplace(&reportedBoxes);

    const std::unique_ptr<IServerConnection> connection =
        options->serverTargets.isEmpty() ? OpenEmbedded(*options, error) : OpenNetwork(*options, error);
    if (!connection)
        return Fail(error);
    // Over the network the module sees the connection through the renewal of the session: a
    // session that ended is logged in again without leaving the workspace.
    std::unique_ptr<SessionRenewal> renewal;
    if (auto* network = dynamic_cast<NetworkServerConnection*>(connection.get())) {
        renewal = std::make_unique<SessionRenewal>(*network, [network, &options]() -> bool {
            if (options->passwordStdin || !options->screenshotPath.isEmpty()) {
                QTextStream(stderr) << "vqhost: the session has ended; log in again by starting vqhost" << Qt::endl;
                return false;
            }
            LoginDialog dialog(*network, options->serverTargets.join(QStringLiteral(", ")), network->LoginName(),
                               QApplication::activeWindow());
            return dialog.exec() == QDialog::Accepted;
        });
        SetServerConnection(renewal.get());
    } else {
        SetServerConnection(connection.get());
    }
    SetIniFilename(QDir(DataDirectory()).filePath(QStringLiteral("vqhost.ini")));

    ModuleLoader loader(options->modulePath);
    QWidget* form = nullptr;
    try {
        form = loader.CreateForm();
    } catch (...) {
        return Fail(QStringLiteral("the module failed to make its form: %1").arg(TApplication::ExceptionMessage(std::current_exception())));
    }
    if (form == nullptr)
        return Fail(loader.ErrorString());

    int result = 0;
    {
        HostWindow window(form, connection.get(), ServerDescription(*options));
        // With several instances, the status bar names the one that answers.
        if (auto* network = dynamic_cast<NetworkServerConnection*>(connection.get())) {
            window.FollowAnsweringServer([network] { return network->AnsweringTarget(); });
            window.WarnBeforeSessionEnd([network] { return network->SessionEndsUnix(); });
        }
        window.show();
        if (options->accountSet)
            window.ChooseAccountSet(*options->accountSet);
        if (!options->screenshotPath.isEmpty())
            ShootWhenSettled(window, options->screenshotPath, result);
        const int code = QApplication::exec();
        if (result == 0)
            result = code;
        if (result == 0 && reportedBoxes.ErrorShown())
            result = ErrorBoxShownExit;
        if (!window.SaveGeometry())
            QTextStream(stderr) << "vqhost: the window's size cannot be kept in " << IniFilename() << Qt::endl;
    }
    SetServerConnection(nullptr);
    if (auto* network = dynamic_cast<NetworkServerConnection*>(connection.get()))
        network->LogOut();
    return result;
}
