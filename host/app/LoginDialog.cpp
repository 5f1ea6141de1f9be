/*
 * Asks for a user name and password and runs the connection's blocking LogIn on a worker thread.
 * StartLogin locks the controls and starts the thread, which emits LoginFinished with the error
 * text. OnLoginFinished then cleans up the thread on the GUI thread and either accepts the dialog,
 * when the text is empty, or shows the error and lets the user try again.
 */
#include "LoginDialog.h"

#include "NetworkServerConnection.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

LoginDialog::LoginDialog(NetworkServerConnection& connection, const QString& serverName, const QString& userName,
                         QWidget* parent)
    : QDialog(parent), FConnection(connection)
{
    setWindowTitle(QStringLiteral("登录"));
    FUser = new QLineEdit(userName, this);
    FPassword = new QLineEdit(this);
    FPassword->setEchoMode(QLineEdit::Password);
    FError = new QLabel(this);
    FError->setStyleSheet(QStringLiteral("color: #b00020"));
    FError->setWordWrap(true);
    FLogin = new QPushButton(QStringLiteral("登录"), this);
    FLogin->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器："), new QLabel(serverName, this));
    form->addRow(QStringLiteral("用户名："), FUser);
    form->addRow(QStringLiteral("密码："), FPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FLogin);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FError);
    layout->addLayout(buttons);

    connect(FLogin, &QPushButton::clicked, this, &LoginDialog::StartLogin);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal is emitted on the worker thread. Queuing it runs the slot on the GUI thread,
    // where it may touch widgets and wait for the worker; called directly, it would wait for its
    // own thread.
    connect(this, &LoginDialog::LoginFinished, this, &LoginDialog::OnLoginFinished, Qt::QueuedConnection);
    if (!userName.isEmpty())
        FPassword->setFocus();
}

LoginDialog::~LoginDialog()
{
    // The login thread uses the connection and this dialog: let it end first.
    if (FWorker)
        FWorker->wait();
}

void LoginDialog::StartLogin()
{
    if (FUser->text().trimmed().isEmpty() || FPassword->text().isEmpty()) {
        FError->setText(QStringLiteral("请输入用户名和密码"));
        return;
    }
    // With the controls disabled, no second login can be started that would overwrite FWorker.
    FLogin->setEnabled(false);
    FCancel->setEnabled(false);
    FUser->setEnabled(false);
    FPassword->setEnabled(false);
    FError->setText(QStringLiteral("正在登录…"));
    // Both texts are copied here because the worker must not read widgets. The name is trimmed,
    // the password is sent as typed.
    const QString user = FUser->text().trimmed();
    const QByteArray password = FPassword->text().toUtf8();
    NetworkServerConnection* connection = &FConnection;
    FWorker = QThread::create([this, connection, user, password] { emit LoginFinished(connection->LogIn(user, password)); });
    FWorker->start();
}

void LoginDialog::OnLoginFinished(const QString& error)
{
    if (FWorker) {
        // The worker emits from inside its own function, so it may still be running when the
        // signal arrives; deleting a running QThread would crash.
        FWorker->wait();
        delete FWorker;
        FWorker = nullptr;
    }
    FLogin->setEnabled(true);
    FCancel->setEnabled(true);
    FUser->setEnabled(true);
    FPassword->setEnabled(true);
    FPassword->clear();
    if (error.isEmpty()) {
        FError->clear();
        accept();
        return;
    }
    FError->setText(error);
    FPassword->setFocus();
}
