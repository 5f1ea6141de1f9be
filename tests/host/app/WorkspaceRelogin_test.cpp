// The workspace logged in again through vqserverd over TLS: a session ended by an
// administrator stops the step the clerk clicks (its rights cannot be read) and opens the
// login dialog for the same server with the login name filled in. Cancelled, the workspace
// stays as it was and still hears that the session ended; a refresh asks again; logged in, it
// goes on with the same account set, date and current record, and nothing ran by itself.
#include "DaemonProcess.h"
#include "HostAppTestSupport.h"
#include "SessionRenewal.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "OpenStorage.h"
#include "ScriptedMessageBoxes.h"
#include "ServerConnection.h"
#include "TADODataSet.h"
#include "TAction.h"
#include "TActionList.h"
#include "TApplication.h"
#include "TField.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"
#include "vqfCommonCalendar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vqtest;
using namespace vqserver;

constexpr int Dec01 = Demo::SwitchDay;

class WorkspaceRelogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VQ_PARAM_KEY", "relogin-test-16c");
        ASSERT_TRUE(Dir.isValid());
        Tls = MakeTlsFiles(Dir.filePath(QStringLiteral("tls")));
        Database = std::make_unique<DemoNetworkDatabase>(Dir.path(), QStringLiteral("demo.sqlite"));
        Daemon = std::make_unique<DaemonProcess>(*Database, Tls);
        ASSERT_TRUE(Daemon->Start()) << Daemon->Output().toStdString();
        BoxesInstalled = std::make_unique<TScopedMessageBoxService>(&Boxes);
        SetIniFilename(Dir.filePath(QStringLiteral("vqhost.ini")));
        SetHostExecutablePath(Dir.filePath(QStringLiteral("vqhost")));

        Connection = std::make_unique<NetworkServerConnection>(Channel(Tls, {Daemon->Target()}));
        ASSERT_EQ(Connection->LogIn(DemoLogin(Demo::ClerkUser), DemoPassword(Demo::ClerkUser)), QString());
        Renewal = std::make_unique<SessionRenewal>(*Connection, [this] {
            ++Dialogs;
            return LogInAgainThroughTheDialog(*Connection, Daemon->Target(), NextPassword, &NameShown);
        });
        SetServerConnection(Renewal.get());
    }

    void TearDown() override
    {
        delete Form;
        SetServerConnection(nullptr);
        Renewal.reset();
        Connection.reset();
        Daemon.reset();
        Database.reset();
        SetIniFilename(QString());
        SetHostExecutablePath(QString());
        BoxesInstalled.reset();
    }

    TvqQuorvantelixFrame* List() const { return qobject_cast<TvqQuorvantelixFrame*>(Form->SelectedList()); }

    // "account set 12 | day 43800 | record 1 of 2 (day 43799)": where the workspace stands.
    QString Place() const
    {
        const TADODataSet* records = List()->ADODataSet1;
        return QStringLiteral("account set %1 | day %2 | record %3 of %4 (day %5)")
            .arg(Form->cb_ztbh->Value())
            .arg(Form->dtpQhrq->GetDate())
            .arg(records->RecNo())
            .arg(records->RecordCount())
            .arg(records->FieldByName(QStringLiteral("d_qhrq"))->AsDateTime());
    }

    // The switch steps of the audit trail on the account set: "LCCP_DRZWWC_JY 0, ...".
    QStringList Trail() const
    {
        BusinessServer server(OpenStorage(Database->Location()));
        QStringList steps;
        for (const AuditRow& row : AuditTrail(server.Database()).Rows(Demo::SwitchAccountSet))
            steps.append(QStringLiteral("%1 %2").arg(row.method).arg(row.code));
        return steps;
    }

    // Lets the host open its dialog, once the workspace is idle, until it has opened `count`.
    bool DialogsOpened(int count)
    {
        QDeadlineTimer deadline(DaemonProcess::ProcessTimeoutMs);
        while (Dialogs < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return Dialogs == count;
    }

    // "WC on" or "WC off: HINT" after the workspace went idle.
    QString DayComplete() const
    {
        Form->actlst1->UpdateActions();
        return Form->actWC->Enabled() ? QStringLiteral("WC on") : QStringLiteral("WC off: ") + Form->actWC->Hint();
    }

    QTemporaryDir Dir;
    TlsFiles Tls;
    std::unique_ptr<DemoNetworkDatabase> Database;
    std::unique_ptr<DaemonProcess> Daemon;
    ScriptedMessageBoxes Boxes;
    std::unique_ptr<TScopedMessageBoxService> BoxesInstalled;
    std::unique_ptr<NetworkServerConnection> Connection;
    std::unique_ptr<SessionRenewal> Renewal;
    QByteArray NextPassword;   // what the user types in the dialog; empty: cancels
    QString NameShown;
    int Dialogs = 0;
    TvqQuorvantelixForm* Form = nullptr;
};

TEST_F(WorkspaceRelogin, anEndedSessionIsLoggedInAgainAndTheWorkspaceGoesOnWhereItWas)
{
    // Given the clerk at work on the switch account set, standing on the first of its records,
    Form = new TvqQuorvantelixForm(Application());
    Form->resize(1049, 582);
    Form->show();
    QCoreApplication::processEvents();
    Form->cb_ztbh->SetValue(QString::number(Demo::SwitchAccountSet));
    Form->dtpQhrq->SetDate(Dec01);
    ASSERT_EQ(List()->ADODataSet1->RecordCount(), 2);
    List()->ADODataSet1->SetRecNo(1);
    ASSERT_EQ(DayComplete(), QStringLiteral("WC on"));
    const QString place = Place();
    const QStringList trail = Trail();

    // when an administrator ends the clerk's sessions and the clerk clicks day complete,
    const auto admin = LogInAs(Demo::AdminUser, Tls, {Daemon->Target()});
    ASSERT_TRUE(admin);
    ASSERT_GE(admin->RevokeSessions(DemoLogin(Demo::ClerkUser)), 1);
    Form->btnWC->click();

    // nothing runs, and the dialog opens for the clerk's name;
    ASSERT_TRUE(DialogsOpened(1));
    EXPECT_EQ(NameShown, DemoLogin(Demo::ClerkUser));
    EXPECT_EQ(Trail(), trail);
    // cancelled, the workspace stays where it was and still hears that the session ended;
    EXPECT_EQ(Renewal->Renewals(), 0);
    EXPECT_EQ(Place(), place);
    EXPECT_TRUE(DayComplete().startsWith(QStringLiteral("WC off: "))) << DayComplete().toStdString();
    EXPECT_TRUE(DayComplete().contains(QStringLiteral("请重新登录"))) << DayComplete().toStdString();

    // a refresh the clerk starts asks again; logged in, the workspace goes on where it was,
    // and the step that ran into the end did not run again by itself;
    NextPassword = DemoPassword(Demo::ClerkUser);
    EXPECT_EQ(Boxes.Count(), 0);
    List()->acRefresh->Execute();
    ASSERT_TRUE(DialogsOpened(2));
    ASSERT_EQ(Boxes.Count(), 1) << "the refresh that ran into the end says so";
    EXPECT_TRUE(Boxes.Last().Text.contains(QStringLiteral("请重新登录"))) << Boxes.Last().Text.toStdString();
    EXPECT_EQ(Renewal->Renewals(), 1);
    List()->acRefresh->Execute();
    EXPECT_EQ(Place(), place);
    EXPECT_EQ(Trail(), trail);
    EXPECT_EQ(DayComplete(), QStringLiteral("WC on"));

    // the next day complete runs under the new session.
    Form->btnWC->click();
    EXPECT_EQ(Boxes.Count(), 1) << Boxes.Last().Text.toStdString();
    EXPECT_EQ(Trail(), trail + QStringList({QStringLiteral("LCCP_DRZWWC_JY 0"), QStringLiteral("LCCP_DRZWWC_ZX 0")}));
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 3);
    EXPECT_EQ(Dialogs, 2);
}

} // namespace
