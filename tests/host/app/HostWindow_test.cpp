// The reference host's window closes with the module's form, and only when the form agreed.
#include "HostWindow.h"
#include "ScriptedServerConnection.h"
#include "TForm.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"

#include <QApplication>
#include <QPointer>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(HostWindow, shouldCloseOnlyWhenTheModulesFormAgreesToClose)
{
    ScriptedServerConnection server;
    QPointer<TForm> form = new TForm;
    bool allow = false;
    form->SetOnCloseQuery(TForm::TCloseQueryEvent([&allow](QObject*, bool& canClose) { canClose = allow; }));
    HostWindow host(form, &server);
    host.show();

    form->close();
    QApplication::processEvents();
    EXPECT_TRUE(host.isVisible()) << "the form refused to close";
    EXPECT_TRUE(form->isVisible());

    allow = true;
    form->close();
    QApplication::processEvents();
    EXPECT_FALSE(host.isVisible());
}

// The status bar names the logged-in user, the chosen account set (following the form's
// chooser) and the database.
TEST(HostWindow, shouldShowTheUserTheAccountSetAndTheDatabaseInItsStatusBar)
{
    QTemporaryDir dir;
    SetIniFilename(dir.filePath(QStringLiteral("vqhost.ini")));
    ScriptedServerConnection server;
    server.userId = 1;
    server.dictionaries.insert(QStringLiteral("用户列表"), {{QStringLiteral("1"), QStringLiteral("系统管理员")}});
    server.dictionaries.insert(QStringLiteral("用户账套"),
                               {{QStringLiteral("14"), QStringLiteral("专户理财三号资产管理计划")}});
    auto* form = new TForm;
    auto* chooser = new TvqComboBook(form);
    chooser->setObjectName(QStringLiteral("cb_ztbh"));
    {
        HostWindow host(form, &server, QStringLiteral("/data/demo.sqlite"));
        EXPECT_EQ(host.StatusText(), QStringLiteral("用户：系统管理员（1） | 账套：未选择 | 数据库：/data/demo.sqlite"));
        chooser->SetValue(QStringLiteral("14"));
        EXPECT_EQ(host.StatusText(),
                  QStringLiteral("用户：系统管理员（1） | 账套：14_专户理财三号资产管理计划 | 数据库：/data/demo.sqlite"));
    }
    SetIniFilename(QString());
}

// Lets the event loop go idle once, as it does after every call the form makes.
void GoIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// With several instances, the status bar names the one that answered last, and follows it
// when another one takes over.
TEST(HostWindow, shouldNameTheServerThatAnsweredLast)
{
    QTemporaryDir dir;
    SetIniFilename(dir.filePath(QStringLiteral("vqhost.ini")));
    ScriptedServerConnection server;
    auto* form = new TForm;
    QString answering;
    {
        HostWindow host(form, &server, QStringLiteral("a:1, b:2"));
        host.FollowAnsweringServer([&answering] { return answering; });
        EXPECT_TRUE(host.StatusText().endsWith(QStringLiteral("数据库：a:1, b:2"))) << host.StatusText().toStdString();
        answering = QStringLiteral("a:1");
        GoIdle();
        EXPECT_TRUE(host.StatusText().endsWith(QStringLiteral("服务器：a:1"))) << host.StatusText().toStdString();
        answering = QStringLiteral("b:2");
        GoIdle();
        EXPECT_TRUE(host.StatusText().endsWith(QStringLiteral("服务器：b:2"))) << host.StatusText().toStdString();
    }
    SetIniFilename(QString());
}

// Five minutes before the session's absolute end the status bar says when the user must log
// in again; before that, and without a session end, it says nothing.
TEST(HostWindow, shouldWarnFiveMinutesBeforeTheSessionEnds)
{
    QTemporaryDir dir;
    SetIniFilename(dir.filePath(QStringLiteral("vqhost.ini")));
    ScriptedServerConnection server;
    {
        HostWindow quiet(new TForm, &server);
        quiet.WarnBeforeSessionEnd([] { return int64_t(0); });
        EXPECT_EQ(quiet.SessionWarning(), QString());
    }
    {
        HostWindow later(new TForm, &server);
        later.WarnBeforeSessionEnd([] { return QDateTime::currentSecsSinceEpoch() + 3600; });
        EXPECT_EQ(later.SessionWarning(), QString());
    }
    {
        HostWindow soon(new TForm, &server);
        const int64_t ends = QDateTime::currentSecsSinceEpoch() + 240;
        soon.WarnBeforeSessionEnd([ends] { return ends; });
        EXPECT_EQ(soon.SessionWarning(), QStringLiteral("登录将于 %1 到期，请保存工作，届时需重新登录")
                                             .arg(QDateTime::fromSecsSinceEpoch(ends).toString(QStringLiteral("HH:mm"))));
    }
    SetIniFilename(QString());
}

} // namespace
