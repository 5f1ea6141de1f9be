// Starts the embedded reference server on a demo database, loads the module, shows its form
// with an account set chosen, and saves a screenshot: minimal_host DATABASE SCREENSHOT.PNG
#include <DemoDatabase.h>
#include <EmbeddedServerConnection.h>
#include <HostMessage.h>
#include <TApplication.h>
#include <Vqiniutils.h>
#include <vqQuorvantelix.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <stdexcept>

// Runs the module's form against a local server and turns the outcome into an exit code: 0 when
// the picture was saved, 1 when saving failed or an exception was caught, 2 for wrong arguments.
// The connection is installed by pointer before the module is loaded and is uninstalled on both
// ways out of the try block.
int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    if (argc != 3)
        return std::fprintf(stderr, "usage: minimal_host DATABASE SCREENSHOT.PNG\n"), 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    TApplication application;   // the application object the module's forms belong to
    try {
        vqserver::Demo::CreateDemoDatabase(database);
        EmbeddedServerConnection connection(database, vqserver::Demo::AdminUser);
        SetServerConnection(&connection);
        SetIniFilename(QFileInfo(database).absolutePath() + QStringLiteral("/host.ini"));

        QLibrary module(QStringLiteral(MODULE_FILE));
        auto entry = reinterpret_cast<TQuorvantelixEntry>(module.resolve(QuorvantelixExportName));
        // Null covers both a library that did not load and a missing export; errorString tells
        // which.
        if (entry == nullptr)
            throw std::runtime_error(module.errorString().toStdString());
        std::int32_t status = -1;
        std::unique_ptr<QWidget> form(entry(u"", 0, &status));
        form->resize(1000, 640);
        form->show();
        // sendEvent delivers at once, so the form has handled the choice before the event loop
        // starts.
        THostMessageEvent choose(WM_SETACCOUNTSET, SetAccountSetSubFunction, vqserver::Demo::SwitchAccountSet);
        QApplication::sendEvent(form.get(), &choose);

        // Fires inside exec(), which gives the form half a second to handle pending events and
        // keeps the captured locals alive.
        QTimer::singleShot(500, [&] { qtApp.exit(form->grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1); });
        const int result = QApplication::exec();
        SetServerConnection(nullptr);
        return result;
    } catch (const std::exception& e) {
        SetServerConnection(nullptr);
        return std::fprintf(stderr, "minimal_host: %s\n", e.what()), 1;
    }
}
