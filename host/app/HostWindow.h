// The reference host's main window: shows the module's form and offers the host's own
// commands (choose an account set through the host message, reload the module's tree).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>

class IServerConnection;
class QLabel;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // SERVER names the database or server the connection reaches, for the status bar (never
    // a password).
    HostWindow(QWidget* moduleForm, IServerConnection* connection, const QString& server = QString());

    // Sends the host message that chooses account set ID to the module's form.
    void ChooseAccountSet(int id);
    // Calls ReloadModule of the form's module interface.
    void ReloadModule();
    QWidget* ModuleForm() const { return FForm; }
    // Writes the window's place and size to the host's ini file; false when it cannot.
    bool SaveGeometry() const;
    // The status bar's texts: the logged-in user, the chosen account set, the database.
    QString StatusText() const;
    // Names in the status bar, from now on, the server that answers: `answering` gives it
    // (empty while none has answered yet), asked after every call the form makes.
    void FollowAnsweringServer(std::function<QString()> answering);
    // Warns in the status bar, from SessionWarningSeconds before the session's end that
    // `sessionEnds` gives (Unix seconds, 0: none), that the user must log in again then.
    void WarnBeforeSessionEnd(std::function<int64_t()> sessionEnds);
    static constexpr int64_t SessionWarningSeconds = 5 * 60;
    // The warning shown now; empty when none.
    QString SessionWarning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus(IServerConnection* connection);
    void RestoreGeometry();
    void RestoreGeometryFromIni();
    void BuildStatusBar(IServerConnection* connection, const QString& server);
    void ShowAccountSet();

    QLabel* FUser = nullptr;
    QLabel* FAccountSet = nullptr;
    QLabel* FServer = nullptr;
    QString FServerDescription;
    std::function<QString()> FAnswering;
    QLabel* FSessionWarning = nullptr;

    QPointer<QWidget> FForm;
};
