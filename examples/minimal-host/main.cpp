// A minimal host of the module: loads it, shows its form and saves a screenshot.
//   minimal_host DATABASE SCREENSHOT.PNG
//       the embedded reference server on a demo database, account set 12 chosen
//   minimal_host --server HOST:PORT --ca CA.PEM --login NAME SCREENSHOT.PNG
//       logged in to a team's vqserverd over TLS (the password: one line of standard input)
#include <DemoDatabase.h>
#include <EmbeddedServerConnection.h>
#include <HostMessage.h>
#include <NetworkServerConnection.h>
#include <TApplication.h>
#include <Vqiniutils.h>
#include <vqQuorvantelix.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const char* const Usage = "usage: minimal_host DATABASE SCREENSHOT.PNG\n"
                          "       minimal_host --server HOST:PORT --ca CA.PEM --login NAME SCREENSHOT.PNG\n";

// Loads the module, shows its form (with an account set chosen, unless 0) and saves it.
int ShowModule(QApplication& qtApp, int accountSet, const QString& screenshot)
{
    QLibrary module(QStringLiteral(MODULE_FILE));
    auto entry = reinterpret_cast<TQuorvantelixEntry>(module.resolve(QuorvantelixExportName));
    if (entry == nullptr)
        throw std::runtime_error(module.errorString().toStdString());
    std::int32_t status = -1;
    std::unique_ptr<QWidget> form(entry(u"", 0, &status));
    form->resize(1000, 640);
    form->show();
    if (accountSet != 0) {
        THostMessageEvent choose(WM_SETACCOUNTSET, SetAccountSetSubFunction, accountSet);
        QApplication::sendEvent(form.get(), &choose);
    }
    QTimer::singleShot(500, [&] { qtApp.exit(form->grab().save(screenshot) ? 0 : 1); });
    return QApplication::exec();
}

int RunEmbedded(QApplication& qtApp, const QString& database, const QString& screenshot)
{
    vqserver::Demo::CreateDemoDatabase(database);
    EmbeddedServerConnection connection(database, vqserver::Demo::AdminUser);
    SetServerConnection(&connection);
    SetIniFilename(QFileInfo(database).absolutePath() + QStringLiteral("/host.ini"));
    const int result = ShowModule(qtApp, vqserver::Demo::SwitchAccountSet, screenshot);
    SetServerConnection(nullptr);
    return result;
}

int RunNetworked(QApplication& qtApp, const QString& server, const QString& ca, const QString& login,
                 const QString& screenshot)
{
    ChannelSettings settings;
    settings.targets = {server};
    settings.caFile = ca;
    NetworkServerConnection connection(settings);
    std::string password;
    std::getline(std::cin, password);
    const QString refused = connection.LogIn(login, QByteArray::fromStdString(password));
    if (!refused.isEmpty())
        throw std::runtime_error(refused.toStdString());
    SetServerConnection(&connection);
    SetIniFilename(QDir::tempPath() + QStringLiteral("/minimal_host.ini"));
    const int result = ShowModule(qtApp, 0, screenshot);
    SetServerConnection(nullptr);
    connection.LogOut();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TApplication application;   // the application object the module's forms belong to
    try {
        if (arguments.size() == 2 && !arguments[0].startsWith(u'-'))
            return RunEmbedded(qtApp, arguments[0], arguments[1]);
        if (arguments.size() == 7 && arguments[0] == QLatin1String("--server") && arguments[2] == QLatin1String("--ca")
            && arguments[4] == QLatin1String("--login"))
            return RunNetworked(qtApp, arguments[1], arguments[3], arguments[5], arguments[6]);
        return std::fputs(Usage, stderr), 2;
    } catch (const std::exception& e) {
        SetServerConnection(nullptr);
        return std::fprintf(stderr, "minimal_host: %s\n", e.what()), 1;
    }
}
