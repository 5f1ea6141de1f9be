#include "HostWindow.h"

#include "HostMessage.h"
#include "IModuleForm.h"
#include "ServerConnection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

HostWindow::HostWindow(QWidget* moduleForm, IServerConnection* connection)
    : FForm(moduleForm)
{
    setWindowTitle(QStringLiteral("基金核算 — 参考宿主"));
    resize(1100, 680);
    // The form stays owned by the application object; the host only gives it a place.
    FForm->setParent(this, Qt::Widget);
    setCentralWidget(FForm);
    FForm->installEventFilter(this);
    BuildMenus(connection);
}

void HostWindow::BuildMenus(IServerConnection* connection)
{
    QMenu* books = menuBar()->addMenu(QStringLiteral("账套(&B)"));
    const QList<DictionaryItem> items = connection->Dictionary(QStringLiteral("用户账套"));
    for (const DictionaryItem& item : items) {
        bool ok = false;
        const int id = item.code.toInt(&ok);
        if (!ok)
            continue;
        books->addAction(QStringLiteral("%1 %2").arg(item.code, item.caption), this, [this, id] { ChooseAccountSet(id); });
    }
    QMenu* module = menuBar()->addMenu(QStringLiteral("模块(&M)"));
    module->addAction(QStringLiteral("重新加载导航(&R)"), this, &HostWindow::ReloadModule);
    module->addSeparator();
    module->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);
}

void HostWindow::ChooseAccountSet(int id)
{
    if (!FForm)
        return;
    THostMessageEvent message(WM_SETACCOUNTSET, SetAccountSetSubFunction, id);
    QApplication::sendEvent(FForm, &message);
}

void HostWindow::ReloadModule()
{
    if (auto* module = qobject_cast<IModuleForm*>(FForm.data()))
        module->ReloadModule();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The form's own close (its list's close action) closes the host's window with it. The
    // filter sees the close before the form's close query answers it: whether the form
    // agreed shows afterwards, when it has been hidden.
    if (watched == FForm && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(
            this, [this] {
                if (FForm && FForm->isHidden())
                    close();
            },
            Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}
