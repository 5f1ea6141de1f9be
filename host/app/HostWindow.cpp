#include "HostWindow.h"

#include "HostMessage.h"
#include "IModuleForm.h"
#include "ServerConnection.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>

#include <exception>

namespace {

// The window's place and size are kept in a section of their own of the host's ini file.
const QString GeometrySection = QStringLiteral("HostWindow");
constexpr int MaxSide = 20000;

bool OnSomeScreen(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}

} // namespace

HostWindow::HostWindow(QWidget* moduleForm, IServerConnection* connection, const QString& server)
    : FForm(moduleForm)
{
    setWindowTitle(QStringLiteral("基金核算 — 参考宿主"));
    resize(1100, 680);
    RestoreGeometry();
    // The form stays owned by the application object; the host only gives it a place.
    FForm->setParent(this, Qt::Widget);
    setCentralWidget(FForm);
    FForm->installEventFilter(this);
    BuildMenus(connection);
    BuildStatusBar(connection, server);
}

void HostWindow::BuildStatusBar(IServerConnection* connection, const QString& server)
{
    const int userId = connection->CurrentUserID();
    QString userName;
    for (const DictionaryItem& item : connection->Dictionary(QStringLiteral("用户列表")))
        if (item.code == QString::number(userId))
            userName = item.caption;
    FUser = new QLabel(userName.isEmpty() ? QStringLiteral("用户：%1").arg(userId)
                                          : QStringLiteral("用户：%1（%2）").arg(userName).arg(userId), this);
    FAccountSet = new QLabel(this);
    FServerDescription = server;
    FServer = new QLabel(QStringLiteral("数据库：%1").arg(server), this);
    for (QLabel* label : {FUser, FAccountSet, FServer})
        label->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(FUser);
    statusBar()->addWidget(FAccountSet, 1);
    statusBar()->addPermanentWidget(FServer);
    // The form's chooser is the one place the account set is chosen, by the user or through
    // the host message.
    if (FForm)
        if (auto* chooser = FForm->findChild<TvqComboBook*>(QStringLiteral("cb_ztbh")))
            connect(chooser, &TvqComboBook::ValueChanged, this, &HostWindow::ShowAccountSet);
    ShowAccountSet();
}

void HostWindow::ShowAccountSet()
{
    const auto* chooser = FForm ? FForm->findChild<TvqComboBook*>(QStringLiteral("cb_ztbh")) : nullptr;
    const QString chosen = chooser && !chooser->Value().isEmpty() ? chooser->ComboBox()->currentText() : QString();
    FAccountSet->setText(QStringLiteral("账套：%1").arg(chosen.isEmpty() ? QStringLiteral("未选择") : chosen));
}

void HostWindow::FollowAnsweringServer(std::function<QString()> answering)
{
    FAnswering = std::move(answering);
    auto show = [this] {
        const QString answered = FAnswering ? FAnswering() : QString();
        const QString text = answered.isEmpty() ? QStringLiteral("数据库：%1").arg(FServerDescription)
                                                : QStringLiteral("服务器：%1").arg(answered);
        if (FServer->text() != text)
            FServer->setText(text);
    };
    show();
    // After every wait for the server the application goes idle: the label follows then.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, show);
}

void HostWindow::WarnBeforeSessionEnd(std::function<int64_t()> sessionEnds)
{
    if (FSessionWarning == nullptr) {
        FSessionWarning = new QLabel(this);
        FSessionWarning->setTextFormat(Qt::PlainText);
        FSessionWarning->setStyleSheet(QStringLiteral("color: #b00000"));
        statusBar()->addPermanentWidget(FSessionWarning);
    }
    auto* check = new QTimer(this);
    const auto update = [this, sessionEnds] {
        const int64_t ends = sessionEnds ? sessionEnds() : 0;
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        QString text;
        if (ends > 0 && ends - now <= SessionWarningSeconds)
            text = ends > now ? QStringLiteral("登录将于 %1 到期，请保存工作，届时需重新登录")
                                    .arg(QDateTime::fromSecsSinceEpoch(ends).toString(QStringLiteral("HH:mm")))
                              : QStringLiteral("登录已到期，请重新登录");
        if (FSessionWarning->text() != text)
            FSessionWarning->setText(text);
        FSessionWarning->setVisible(!text.isEmpty());
    };
    connect(check, &QTimer::timeout, this, update);
    check->start(15000);
    update();
}

QString HostWindow::SessionWarning() const
{
    return FSessionWarning ? FSessionWarning->text() : QString();
}

QString HostWindow::StatusText() const
{
    return QStringList{FUser->text(), FAccountSet->text(), FServer->text()}.join(QStringLiteral(" | "));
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

void HostWindow::RestoreGeometry()
{
    // An ini file that cannot be read (the module reports it in its own words) leaves the
    // window at its default place and size instead of ending the host.
    try {
        RestoreGeometryFromIni();
    } catch (const std::exception& error) {
        QTextStream(stderr) << "vqhost: the window's place and size cannot be read: " << QString::fromUtf8(error.what())
                            << Qt::endl;
    }
}

void HostWindow::RestoreGeometryFromIni()
{
    const QString file = IniFilename();
    int left = 0, top = 0, width = 0, height = 0;
    bool maximized = false;
    if (ReadIniValue(file, GeometrySection, QStringLiteral("Width"), width)
        && ReadIniValue(file, GeometrySection, QStringLiteral("Height"), height) && width > 0 && height > 0
        && width <= MaxSide && height <= MaxSide)
        resize(width, height);
    // A place that lies on no screen (one since unplugged) is not used.
    if (ReadIniValue(file, GeometrySection, QStringLiteral("Left"), left)
        && ReadIniValue(file, GeometrySection, QStringLiteral("Top"), top) && OnSomeScreen(QRect(QPoint(left, top), size())))
        move(left, top);
    if (ReadIniValue(file, GeometrySection, QStringLiteral("Maximized"), maximized) && maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

bool HostWindow::SaveGeometry() const
{
    const QString file = IniFilename();
    // The normal place and size are kept also while maximised, so that leaving the maximised
    // state at the next start goes back to them.
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    try {
        return WriteIniValue(file, GeometrySection, QStringLiteral("Left"), normal.x())
            && WriteIniValue(file, GeometrySection, QStringLiteral("Top"), normal.y())
            && WriteIniValue(file, GeometrySection, QStringLiteral("Width"), normal.width())
            && WriteIniValue(file, GeometrySection, QStringLiteral("Height"), normal.height())
            && WriteIniValue(file, GeometrySection, QStringLiteral("Maximized"), isMaximized());
    } catch (const std::exception&) {
        return false;
    }
}
