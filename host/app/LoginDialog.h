// The login to a business server over the network: user name and password, the server's
// answer shown in the dialog, the login itself run off the GUI thread so the window stays
// responsive while the server hashes the password (and slows down failed attempts).
#pragma once

#include <QDialog>

class NetworkServerConnection;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(NetworkServerConnection& connection, const QString& serverName, const QString& userName,
                QWidget* parent = nullptr);
    ~LoginDialog() override;

    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QPushButton* LoginButton() const { return FLogin; }
    QLabel* ErrorLabel() const { return FError; }

signals:
    void LoginFinished(const QString& error);

private:
    void StartLogin();
    void OnLoginFinished(const QString& error);

    NetworkServerConnection& FConnection;
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QPushButton* FLogin;
    QPushButton* FCancel;
    QLabel* FError;
    QThread* FWorker = nullptr;   // the login under way, if any
};
