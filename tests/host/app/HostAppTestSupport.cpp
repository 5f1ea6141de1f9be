/*
 * Answers a modal dialog from inside its own event loop: exec() returns only when the dialog
 * closes, so a repeating timer started beforehand plays the user.
 */
#include "HostAppTestSupport.h"

#include "LoginDialog.h"
#include "NetworkServerConnection.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

bool LogInAgainThroughTheDialog(NetworkServerConnection& connection, const QString& server, const QByteArray& password,
                                QString* nameShown)
{
    LoginDialog dialog(connection, server, connection.LoginName());
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &dialog, [&] {
        if (!dialog.isVisible() || !dialog.LoginButton()->isEnabled())
            return;
        // Stopped before the click, so later ticks cannot type and click again.
        user.stop();
        *nameShown = dialog.UserEdit()->text();
        if (password.isEmpty()) {
            dialog.reject();
            return;
        }
        dialog.PasswordEdit()->setText(QString::fromUtf8(password));
        dialog.LoginButton()->click();
    });
    user.start(10);
    return dialog.exec() == QDialog::Accepted;
}
