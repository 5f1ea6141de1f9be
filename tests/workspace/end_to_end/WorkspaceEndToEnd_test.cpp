// The workspace against the reference server on a temporary demo database: the road of one
// switch (day complete, confirm, undo), the server's refusals, its question, and the selection
// option kept in the host's ini file. Built twice: with the server in the test's process, and
// (VQ_E2E_OVER_NETWORK) with vqserverd serving the same database over TLS on the loopback
// address, logged in as each user: the same tests, the same answers.
#include "Base_ListFrame.h"
#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "RepExportAction.h"
#include "RepPrintAction.h"
#include "ScriptedMessageBoxes.h"
#include "ServerConnection.h"
#include "TADODataSet.h"
#include "TAction.h"
#include "TActionList.h"
#include "TApplication.h"
#include "TField.h"
#include "TMenuItem.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"
#include "vqDateUtils.h"
#include "vqQuorvantelixForm.h"
#include "vqHistoryForm.h"
#include "vqHistoryFrame.h"
#include "vqQuorvantelixFrame.h"
#include "RenderForReview.h"
#include "TColumnEh.h"
#include "TDataSource.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TPopupMenu.h"
#include "vqfCommonCalendar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#ifdef VQ_E2E_OVER_NETWORK
#include "DaemonProcess.h"
#endif

namespace {

using namespace vqserver;

// Taken from the demo data so that tests and database agree on the day; the expected texts below
// spell it as 2019-12-01.
constexpr int Dec01 = Demo::SwitchDay;
constexpr int Dec02 = Demo::SwitchDay + 1;

// The host's connection, recording the business methods it was asked to run.
class RecordingConnection : public IServerConnection {
public:
    // Takes over the inner connection, which then lives as long as this recorder.
    explicit RecordingConnection(std::unique_ptr<IServerConnection> inner) : FInner(std::move(inner)) {}

    BusinessResult Call(const QString& method, const QString& request) override
    {
        // Other methods are forwarded without a trace, so the exact comparisons in the tests see
        // only the switch steps. The name is noted before the call runs, so a refused step is
        // listed too.
        if (method.startsWith(QLatin1String("LCCP_")))
            Methods.append(method);
        return FInner->Call(method, request);
    }
    int CurrentUserID() const override { return FInner->CurrentUserID(); }
    QList<DictionaryItem> Dictionary(const QString& name) override { return FInner->Dictionary(name); }
    int BookGrant(int accountSetId) override { return FInner->BookGrant(accountSetId); }
    double DatabaseDate() override { return FInner->DatabaseDate(); }

    // Grows until a test clears it; a new login starts with an empty list because it builds a new
    // recorder.
    QStringList Methods;

private:
    std::unique_ptr<IServerConnection> FInner;
};

// The text of a PDF file as pdftotext reads it; nothing when pdftotext cannot.
std::optional<QString> PrintedText(const QString& pdf)
{
    QProcess text;
    // The "-" makes pdftotext write to standard output, which is read below. If the program cannot
    // be started, waitForFinished returns false, and the caller gets nullopt just as for a failed
    // conversion or one that takes over 30 seconds.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(text.readAllStandardOutput());
}

class EndToEnd : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, so the variable is set by the time a demo database is
    // created.
    static void SetUpTestSuite()
    {
        // The demo's mode-2 key comes from the environment, so that nothing is written into
        // the user's configuration.
        qputenv("VQ_PARAM_KEY", "e2e-test-key-16c");
    }

    // The order matters: the database (and the daemon in the network build) must exist before
    // LogIn connects to it, and the boxes and ini path must be in place before a test makes a
    // form.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Database = Dir.filePath(QStringLiteral("demo.sqlite"));
#ifdef VQ_E2E_OVER_NETWORK
        // On the engine of the run: its "pg." variant serves a PostgreSQL database.
        NetworkDatabase = std::make_unique<vqtest::DemoNetworkDatabase>(Dir.path(), QStringLiteral("demo.sqlite"));
        Tls = vqtest::MakeTlsFiles(Dir.filePath(QStringLiteral("tls")));
        Daemon = std::make_unique<vqtest::DaemonProcess>(*NetworkDatabase, Tls);
        ASSERT_TRUE(Daemon->Start()) << Daemon->Output().toStdString();
#else
        Demo::CreateDemoDatabase(Database);
#endif
        BoxesInstalled = std::make_unique<TScopedMessageBoxService>(&Boxes);
        SetIniFilename(Dir.filePath(QStringLiteral("vqhost.ini")));
        SetHostExecutablePath(Dir.filePath(QStringLiteral("vqhost")));
        LogIn(Demo::AdminUser);
    }

    // Undoes SetUp from the user's side inwards: the form first, while its connection and ini path
    // still exist, then the connection, then whatever served it.
    void TearDown() override
    {
        FreeForm();
        // The host was given only a bare pointer to Connection, so it is cleared before the object
        // is destroyed.
        SetServerConnection(nullptr);
        Connection.reset();
#ifdef VQ_E2E_OVER_NETWORK
        // The daemon stops before the database it serves is released.
        Daemon.reset();
        NetworkDatabase.reset();
#endif
        SetIniFilename(QString());
        SetHostExecutablePath(QString());
        BoxesInstalled.reset();
    }

    // Can be called again within a test to change the user. It frees the form, since that was made
    // under the old connection, so ShowForm has to follow. A failed network login returns with no
    // connection installed in the host.
    void LogIn(int user)
    {
        FreeForm();
        SetServerConnection(nullptr);
#ifdef VQ_E2E_OVER_NETWORK
        QString error;
        std::unique_ptr<IServerConnection> inner = vqtest::LogInAs(user, Tls, {Daemon->Target()}, &error);
        ASSERT_TRUE(inner) << error.toStdString();
#else
        std::unique_ptr<IServerConnection> inner = std::make_unique<EmbeddedServerConnection>(Database, user);
#endif
        Connection = std::make_unique<RecordingConnection>(std::move(inner));
        // Ownership stays with the fixture; the host only borrows the pointer.
        SetServerConnection(Connection.get());
    }

    void ShowForm()
    {
        // Makes a new form each time and overwrites Form, so an earlier one must be released with
        // FreeForm first.
        Form = new TvqQuorvantelixForm(Application());
        Form->resize(1049, 582);
        Form->show();
        QCoreApplication::processEvents();
    }

    void FreeForm()
    {
        delete Form;
        Form = nullptr;
    }

    void Choose(int accountSet, double date)
    {
        Form->cb_ztbh->SetValue(QString::number(accountSet));
        Form->dtpQhrq->SetDate(date);
    }

    TvqQuorvantelixFrame* List() const { return qobject_cast<TvqQuorvantelixFrame*>(Form->SelectedList()); }

    // Makes the record of day the current one; false when the list has none.
    bool StandOn(double day)
    {
        TADODataSet* records = List()->ADODataSet1;
        if (!records->Active())
            return false;
        // Trunc drops the time on both sides, so a record stamped 43800.375 matches day 43800. On
        // success the loop leaves the data set on the matching record, which State then reads;
        // without a match it stands past the last one.
        for (records->First(); !records->Eof(); records->Next())
            if (Trunc(records->FieldByName(QStringLiteral("d_qhrq"))->AsDateTime()) == Trunc(day))
                return true;
        return false;
    }

    // "record drzwwc/qhwc/cxwc | param | WC on QR off CX off" after the application went idle.
    QString State(double day)
    {
        Form->actlst1->UpdateActions();
        QString record = QStringLiteral("no record");
        if (StandOn(day)) {
            // StandOn has just made the record of day the current one, so these fields belong to
            // it. Flags of 1, 1 and 0 give "record 1/1/0".
            const TADODataSet* r = List()->ADODataSet1;
            record = QStringLiteral("record %1/%2/%3")
                         .arg(r->FieldByName(QStringLiteral("l_drzwwc"))->AsInteger())
                         .arg(r->FieldByName(QStringLiteral("l_qhwc"))->AsInteger())
                         .arg(r->FieldByName(QStringLiteral("l_cxwc"))->AsInteger());
        }
        // StandOn may have moved to another record, so the actions are updated again before their
        // enabled states are read.
        Form->actlst1->UpdateActions();
        auto on = [](const TAction* a) { return a->Enabled() ? QStringLiteral("on") : QStringLiteral("off"); };
        return QStringLiteral("%1 | param '%2' | WC %3 QR %4 CX %5")
            .arg(record, Form->SwitchDateParam(), on(Form->actWC), on(Form->actQR), on(Form->actCX));
    }

    // Clicks a switch button as a user does (the action updates, and runs only when enabled).
    void Click(QPushButton* button)
    {
        Form->actlst1->UpdateActions();
        button->click();
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlasts all the
    // others that may still use files in it.
    QTemporaryDir Dir;
    QString Database;
#ifdef VQ_E2E_OVER_NETWORK
    std::unique_ptr<vqtest::DemoNetworkDatabase> NetworkDatabase;
    vqtest::TlsFiles Tls;
    std::unique_ptr<vqtest::DaemonProcess> Daemon;
#endif
    ScriptedMessageBoxes Boxes;
    std::unique_ptr<TScopedMessageBoxService> BoxesInstalled;
    std::unique_ptr<RecordingConnection> Connection;
    TvqQuorvantelixForm* Form = nullptr;
};

// Walks one account set through its whole cycle; each step starts from the state the previous one
// left, so the blocks cannot be reordered.
TEST_F(EndToEnd, theRoadOfOneSwitchFromDayCompleteToConfirmAndUndo)
{
    ShowForm();
    EXPECT_EQ(Form->dtpQhrq->GetDate(), Dec01) << "the demo's account date is the switch day";
    Choose(Demo::SwitchAccountSet, Dec01);
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 2) << "two older records";
    EXPECT_EQ(State(Dec01), QStringLiteral("no record | param '' | WC on QR off CX off"));

    Click(Form->btnWC);
    // Each step makes two calls: the one ending in _JY checks, and the one ending in _ZX executes
    // once the check has passed.
    EXPECT_EQ(Connection->Methods, (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 3);
    // Day complete has added the third record and set its first flag, which is what enables
    // confirm.
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/0/0 | param '' | WC on QR on CX off"));

    // Emptied so that the next comparison holds the calls of confirm alone.
    Connection->Methods.clear();
    Click(Form->btnQR);
    EXPECT_EQ(Connection->Methods, (QStringList{QStringLiteral("LCCP_QRQH_JY"), QStringLiteral("LCCP_QRQH_ZX")}));
    // Confirm sets the second flag and puts the day into the switch date parameter. While that
    // switch is in force, undo is the one action left on.
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/1/0 | param '2019-12-01' | WC off QR off CX on"));
    EXPECT_EQ(Form->btnQR->toolTip(), QStringLiteral("当前记录已切换完成"));

    Connection->Methods.clear();
    Click(Form->btnCX);
    EXPECT_EQ(Connection->Methods, (QStringList{QStringLiteral("LCCP_CXQH_JY"), QStringLiteral("LCCP_CXQH_ZX")}));
    // Undo clears the second flag, sets the third and empties the parameter. Day complete and
    // confirm are then enabled again, as before the confirm.
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/0/1 | param '' | WC on QR on CX off"));

    EXPECT_TRUE(Boxes.Calls().empty()) << "passed checks show nothing";
}

TEST_F(EndToEnd, confirmRefusedByTheRulesIsShownAsAWarningAndNotExecuted)
{
    ShowForm();
    Choose(Demo::RefusalAccountSet, Dec01);
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/0/0 | param '' | WC on QR on CX off"));

    Click(Form->btnQR);

    // Only the check was called: its refusal has to stop the step before the _ZX call.
    EXPECT_EQ(Connection->Methods, QStringList{QStringLiteral("LCCP_QRQH_JY")});
    ASSERT_EQ(Boxes.Count(), 1);
    EXPECT_EQ(Boxes.Last().Caption, SwitchCaption);
    // In the Windows message-box flags 0x30 is the warning icon with a single OK button.
    EXPECT_EQ(Boxes.Last().Flags, 0x30);
    // All four numbered points must stand in the one box, so a check that stopped at its first
    // broken rule would fail here.
    for (const char* rule : {"1、", "2、", "3、", "4、"})
        EXPECT_TRUE(Boxes.Last().Text.contains(QString::fromUtf8(rule))) << Boxes.Last().Text.toStdString();
    // The same text as before the click: a refusal changes neither the record nor the parameter
    // nor the actions.
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/0/0 | param '' | WC on QR on CX off"));
}

TEST_F(EndToEnd, undoRefusedByTheRulesIsShownAsAWarningAndNotExecuted)
{
    ShowForm();
    Choose(Demo::SwitchedAccountSet, Dec01);
    // This account set starts with a switch in force, so undo is enabled and the click below
    // reaches the server.
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/1/0 | param '2019-12-01' | WC off QR off CX on"));

    Click(Form->btnCX);

    EXPECT_EQ(Connection->Methods, QStringList{QStringLiteral("LCCP_CXQH_JY")});
    ASSERT_EQ(Boxes.Count(), 1);
    EXPECT_EQ(Boxes.Last().Flags, 0x30);
    EXPECT_TRUE(Boxes.Last().Text.contains(QStringLiteral("1、"))) << Boxes.Last().Text.toStdString();
    EXPECT_TRUE(Boxes.Last().Text.contains(QStringLiteral("2、"))) << Boxes.Last().Text.toStdString();
    EXPECT_EQ(State(Dec01), QStringLiteral("record 1/1/0 | param '2019-12-01' | WC off QR off CX on"));
}

// Refusals that the enabling rules keep from the user's hands: run through the execute
// handlers, each comes back from the server as a warning.
struct RefusalCase {
    // Also becomes part of the test's name, so it must be unique and hold only ASCII letters,
    // digits and underscores.
    const char* Name;
    int User;
    int AccountSet;
    double Date;
    TSwitchAction Action;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes. It has to stay in the
// namespace of RefusalCase to be found.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.Name;
}

class ServerRefusal : public EndToEnd, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ServerRefusal, isShownAsTheWarningBoxAndSkipsTheExecution)
{
    const RefusalCase& c = GetParam();
    // SetUp has already logged in as the administrator; this replaces that login before any form
    // exists, so the form is made under the user of the case.
    LogIn(c.User);
    ShowForm();
    Choose(c.AccountSet, c.Date);
    // Calling the handlers directly bypasses the enabled check that a click goes through, so the
    // request reaches the server even where the action would be off.
    switch (c.Action) {
    case TSwitchAction::DayComplete: Form->actWCExecute(Form->actWC); break;
    case TSwitchAction::Confirm: Form->actQRExecute(Form->actQR); break;
    case TSwitchAction::Undo: Form->actCXExecute(Form->actCX); break;
    }
    // Fatal on purpose, since the next line reads the first element.
    ASSERT_EQ(Connection->Methods.size(), 1) << Connection->Methods.join(u',').toStdString();
    EXPECT_TRUE(Connection->Methods[0].endsWith(QLatin1String("_JY")));
    ASSERT_EQ(Boxes.Count(), 1);
    EXPECT_EQ(Boxes.Last().Caption, SwitchCaption);
    EXPECT_EQ(Boxes.Last().Flags, 0x30);
    // The wording is left open: a case passes with whatever reason the server gives, as long as
    // there is one.
    EXPECT_FALSE(Boxes.Last().Text.isEmpty());
}

// The first five cases run as the administrator and differ in account set, date and step; the last
// two change the user instead, to reach refusals for missing grants.
const RefusalCase kRefusals[] = {
    {"DayCompleteWhileASwitchIsInForce", Demo::AdminUser, Demo::SwitchedAccountSet, Dec01, TSwitchAction::DayComplete},
    {"ConfirmWhileASwitchIsInForce", Demo::AdminUser, Demo::SwitchedAccountSet, Dec01, TSwitchAction::Confirm},
    {"ConfirmOfADayNotComplete", Demo::AdminUser, Demo::SwitchAccountSet, Dec01, TSwitchAction::Confirm},
    {"UndoWithoutASwitchInForce", Demo::AdminUser, Demo::SwitchAccountSet, Dec01, TSwitchAction::Undo},
    {"UndoOfAnotherDate", Demo::AdminUser, Demo::SwitchedAccountSet, Dec02, TSwitchAction::Undo},
    {"ConfirmWithoutTheGrant", Demo::ReviewerUser, Demo::SwitchAccountSet, Dec01, TSwitchAction::Confirm},
    {"DayCompleteWithoutAnyGrant", Demo::ViewerUser, Demo::SwitchAccountSet, Dec01, TSwitchAction::DayComplete},
};

// Names each instance after its case, as in
// Checks/ServerRefusal.isShownAsTheWarningBoxAndSkipsTheExecution/UndoOfAnotherDate; without the
// lambda they would be numbered 0 to 6.
INSTANTIATE_TEST_SUITE_P(Checks, ServerRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EndToEnd, theServersQuestionCancelledOnceThenAccepted)
{
    ShowForm();
    Choose(Demo::RefusalAccountSet, Dec02);
    EXPECT_EQ(State(Dec02), QStringLiteral("no record | param '' | WC on QR off CX off"));

    // Queued before the click, because the box opens and takes its answer while the click is still
    // running.
    Boxes.QueueAnswer(IDCANCEL);
    Click(Form->btnWC);
    EXPECT_EQ(Connection->Methods, QStringList{QStringLiteral("LCCP_DRZWWC_JY")});
    ASSERT_EQ(Boxes.Count(), 1);
    // 0x121 is 0x1 for OK and Cancel, 0x20 for the question icon and 0x100 to make the second
    // button, Cancel, the default.
    EXPECT_EQ(Boxes.Last().Flags, 0x121);
    EXPECT_TRUE(Boxes.Last().Text.contains(QStringLiteral("尚未审核"))) << Boxes.Last().Text.toStdString();
    // Cancelling leaves no record behind, so the same question can be asked again below.
    EXPECT_EQ(State(Dec02), QStringLiteral("no record | param '' | WC on QR off CX off"));

    Connection->Methods.clear();
    Boxes.QueueAnswer(IDOK);
    Click(Form->btnWC);
    EXPECT_EQ(Connection->Methods, (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    // The count runs on from the cancelled round: one box then and one now.
    EXPECT_EQ(Boxes.Count(), 2);
    // The first 12 characters are exactly "record 1/0/0"; the parameter and the action states
    // after them are not compared.
    EXPECT_EQ(State(Dec02).left(12), QStringLiteral("record 1/0/0"));
}

TEST_F(EndToEnd, theSwitchRecordsPrintAndExportUnderTheNodesCaption)
{
    ShowForm();
    Choose(Demo::SwitchAccountSet, Dec01);
    const QString pdf = Dir.filePath(QStringLiteral("switches.pdf"));
    const QString xlsx = Dir.filePath(QStringLiteral("switches.xlsx"));

    Form->actReportPrint->PrintToPdf(pdf);
    Form->actExportExcel->ExportToFile(xlsx);

    // Checked before the PDF is read back, so both files are tested even on a machine without
    // pdftotext, where the test is then skipped.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_GT(QFileInfo(xlsx).size(), 0);
    const std::optional<QString> printed = PrintedText(pdf);
    if (!printed)
        GTEST_SKIP() << "pdftotext is not available to read the PDF back";
    EXPECT_TRUE(printed->contains(QStringLiteral("理财产品资管新规分类核算切换"))) << printed->toStdString();
    // Not the chosen day, which is 2019-12-01, so finding it shows that an older record was
    // printed.
    EXPECT_TRUE(printed->contains(QStringLiteral("2019-11-15"))) << printed->toStdString();
}

// What a list shows, row by row from its first record: the named columns' texts.
QString ShownRows(TBaseListFrame* list, const QStringList& fields)
{
    // Walks the list's own data set and leaves it past the last record, so anything that depends
    // on the current record must be checked before calling this.
    TDataSet* records = list->dsData->DataSet();
    QStringList rows;
    for (records->First(); !records->Eof(); records->Next()) {
        QStringList cells;
        for (const QString& field : fields)
            cells.append(list->ColumnByFieldName(field, false)->DisplayText());
        // An empty cell still gets its separators, so it shows as two spaces in a row, or as a
        // trailing space at the end of a row.
        rows.append(cells.join(u' '));
    }
    return rows.join(QStringLiteral(" | "));
}

QString ColumnTitles(TBaseListFrame* list)
{
    // Collected in the order the columns stand, so a moved column fails the comparison as well as
    // a renamed one.
    QStringList titles;
    for (int i = 0; i < list->DBGridEh1->Columns()->Count(); ++i)
        titles.append(list->DBGridEh1->Columns()->Items(i)->Title()->Caption());
    return titles.join(u' ');
}

TEST_F(EndToEnd, theTrailOfTheAccountSetOpensFromTheListsMenuNewestFirstUnderItsCheckLine)
{
    ShowForm();
    Choose(Demo::SwitchAccountSet, Dec01);
    Click(Form->btnWC);
    ASSERT_EQ(State(Dec01), QStringLiteral("record 1/0/0 | param '' | WC on QR on CX off"));
    // With the day complete above, this makes two steps of a check and an execution each, the four
    // entries expected in the trail.
    Click(Form->btnQR);
    auto* entry = List()->findChild<TMenuItem*>(QStringLiteral("NacHistory"));
    ASSERT_NE(entry, nullptr);
    // The entry must come directly after the find entry in the menu.
    EXPECT_EQ(entry->MenuIndex(), List()->NacFind->MenuIndex() + 1);

    // The menu is opened first, so that the entry's enabled state is read, and the entry clicked,
    // as a user would meet it.
    List()->PopupMenu1->DoPopup();
    ASSERT_TRUE(entry->isEnabled());
    entry->Click();

    TvqHistoryForm* window = Form->HistoryForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Has to come before ShownRows, which moves the current record.
    EXPECT_EQ(window->HistoryList->dsData->DataSet()->RecNo(), 1) << "the newest step is the current one";
    EXPECT_EQ(window->lblTrailCheck->text(), QStringLiteral("轨迹核对：一致"));
    SaveRenderForReview(window->grab().toImage(), "history-window.png");
    EXPECT_EQ(ColumnTitles(window->HistoryList),
              QStringLiteral("序号 操作时间 用户编号 用户名称 操作步骤 切换日期 应答代码 应答信息 操作前 操作后"));
    // Reads from the newest step down. Only an execution changes the flags: confirm's check shows
    // the same text before and after, while its execution adds 切换完成. The first check has neither
    // text, so its row ends in two spaces. Comparing as std::string keeps a failure readable.
    EXPECT_EQ(ShownRows(window->HistoryList, {"vc_method", "vc_user", "d_qhrq", "l_code", "l_before", "l_after"}).toStdString(),
              std::string("确认切换（执行） 系统管理员 2019-12-01 0 账务完成、凭证完成 账务完成、凭证完成、切换完成 | "
                             "确认切换（校验） 系统管理员 2019-12-01 0 账务完成、凭证完成 账务完成、凭证完成 | "
                             "当日账务完成（执行） 系统管理员 2019-12-01 0  账务完成、凭证完成 | "
                             "当日账务完成（校验） 系统管理员 2019-12-01 0  "));

    const QString pdf = Dir.filePath(QStringLiteral("trail.pdf"));
    window->actReportPrint->PrintToPdf(pdf);
    const std::optional<QString> printed = PrintedText(pdf);
    if (!printed)
        GTEST_SKIP() << "pdftotext is not available to read the PDF back";
    // The printed title carries the name of the account set, not just its number.
    EXPECT_TRUE(printed->contains(QStringLiteral("操作记录 — 稳健增利一号基金"))) << printed->toStdString();
    EXPECT_TRUE(printed->contains(QStringLiteral("确认切换（执行）"))) << printed->toStdString();
}

TEST_F(EndToEnd, theSelectOptionIsKeptAcrossARecreationOfTheForm)
{
    ShowForm();
    Form->N_MultiSelect->Click();
    ASSERT_TRUE(List()->GetMultiSelect());
    // The option is saved when the form is destroyed, so the form has to be freed before a second
    // one can read it from the same temporary ini file.
    FreeForm();

    ShowForm();
    // The menu item, the button text and the list are checked separately, since the restored
    // option has to reach all three.
    EXPECT_TRUE(Form->N_MultiSelect->Checked());
    EXPECT_EQ(Form->btnSelectOption->text(), QStringLiteral("多选"));
    EXPECT_TRUE(List()->GetMultiSelect());
    Choose(Demo::SwitchAccountSet, Dec01);
    Form->actlst1->UpdateActions();
    // The same states the first test sees for this account set before its day is complete, here
    // with multiple selection on.
    EXPECT_FALSE(Form->actQR->Enabled());
    EXPECT_TRUE(Form->actWC->Enabled());
}

} // namespace
