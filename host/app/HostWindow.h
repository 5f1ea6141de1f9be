// The reference host's main window: shows the module's form and offers the host's own
// commands (choose an account set through the host message, reload the module's tree).
#pragma once

#include <QMainWindow>
#include <QPointer>

class IServerConnection;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(QWidget* moduleForm, IServerConnection* connection);

    // Sends the host message that chooses account set ID to the module's form.
    void ChooseAccountSet(int id);
    // Calls ReloadModule of the form's module interface.
    void ReloadModule();
    QWidget* ModuleForm() const { return FForm; }
    // Writes the window's place and size to the host's ini file; false when it cannot.
    bool SaveGeometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus(IServerConnection* connection);
    void RestoreGeometry();

    QPointer<QWidget> FForm;
};
