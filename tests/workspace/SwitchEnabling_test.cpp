// When the three switch actions are offered, and what a disabled one says in its hint; on the
// real form, fed by the scripted server.
#include "WorkspaceTestSupport.h"

#include "ActionLink.h"
#include "ShownText.h"
#include "Base_ListFrame.h"
#include "TAction.h"
#include "TMenuItem.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"
#include "TADODataSet.h"
#include "TField.h"
#include "vqfCommonCalendar.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

// Drives the real form through the scripted server and checks which of the three switch actions
// end up enabled, what a disabled one says, and what a click or a list selection then does. A test
// usually scripts rows, rights and the switch date first, then shows the form, chooses an account
// set and calls Idle, after which the actions are compared. Order matters: a failure scripted
// after the choice only reaches reads made later, and clearing the recorded calls just before a
// gesture leaves only the calls it caused. The parameterized tests take their situations from
// tables, so a new rule is usually a new table entry.
struct EnablingCase {
    const char* Name;
    int Grant;                       // the user's rights bits on account set 12
    std::optional<SwitchRow> Record; // the one switch record of account set 12
    double Date;                     // the picker's date
    const char* SwitchDate;          // the switch date in force
    bool MultiSelect;
    const char* Expected;            // "WC on | QR off: reason | CX ..."
    bool Chosen = true;
};

// GoogleTest prints a parameter through this operator, found because it stands in the same
// namespace as the struct; without it a failure would show the raw bytes of the case.
std::ostream& operator<<(std::ostream& out, const EnablingCase& c)
{
    return out << c.Name;
}

// Turns one action into "QR on" or "QR off: reason", so that a single string comparison covers
// both the state and the wording. The hint of an enabled action is left out and therefore not
// checked here.
QString StateOf(const TAction* action, const char* name)
{
    if (action->Enabled())
        return QStringLiteral("%1 on").arg(QLatin1String(name));
    // Both values go into one arg call, which replaces them in a single pass: a "%1" inside a hint
    // would stay as it is. Chained calls would substitute into it.
    return QStringLiteral("%1 off: %2").arg(QLatin1String(name), action->Hint());
}

class SwitchEnabling : public WorkspaceFixture, public ::testing::WithParamInterface<EnablingCase> {};
class SwitchEnablingWhenRightsAreUnknown : public WorkspaceFixture {};

// Runs one table entry: the server is scripted before the form is shown, then the multi-select
// mode, the account set and the picker's date are applied in that order.
TEST_P(SwitchEnabling, offersTheActionsTheRulesAllowAndSaysWhyNot)
{
    const EnablingCase& c = GetParam();
    Server->grants[12] = c.Grant;
    if (c.Record)
        Server->Rows = {*c.Record};
    Server->SwitchDates[12] = QString::fromUtf8(c.SwitchDate);
    ShowForm();
    if (c.MultiSelect)
        Form->N_MultiSelect->Click();
    // Leaving the choice out is the case itself: rights, record and date are all in place, and the
    // missing account set alone must keep the three actions off.
    if (c.Chosen)
        Choose(QStringLiteral("12"));
    Form->dtpQhrq->SetDate(c.Date);

    // The actions are compared only after Idle, which lets them take up the choice, the date and
    // the rights set above.
    Idle();

    const QString states = StateOf(Form->actWC, "WC") + QStringLiteral(" | ") + StateOf(Form->actQR, "QR")
        + QStringLiteral(" | ") + StateOf(Form->actCX, "CX");
    EXPECT_EQ(states, QString::fromUtf8(c.Expected));
}

// The three stages a record passes through, all with id 1 on account set 12 and Dec01. They must
// stay above the case table, because objects in one source file are initialized in order and the
// table copies them.
const SwitchRow Open{1, 12, Dec01, 0, 0, 0, 0};
const SwitchRow DayComplete{1, 12, Dec01, 1, 1, 0, 0};
const SwitchRow Switched{1, 12, Dec01, 1, 1, 1, 0};

// Takes the row by value, so the shared constant it is called with keeps its own day.
SwitchRow WithDay(SwitchRow row, double day)
{
    row.Day = day;
    return row;
}

// Several reasons can apply at once, and the expected texts fix which one wins. With grant 2 and
// DayComplete, CX names the missing right; with grant 5 and the same record it says the record is
// not switched yet, so the right comes before the record's state. In the same way DayComplete with
// 2019-11-15 in force still gives CX the record's reason, not the date's. The rights are bits: 5
// is 4 + 1 and lacks the 2 that confirming needs, while 2 alone confirms and does nothing else.
const EnablingCase kEnablingCases[] = {
    {"NoRecordOffersDayCompleteOnly", 7, std::nullopt, Dec01, "", false,
     "WC on | QR off: 列表中没有切换记录 | CX off: 列表中没有切换记录"},
    {"DayNotCompleteOffersDayCompleteOnly", 7, Open, Dec01, "", false,
     "WC on | QR off: 当前记录的当日账务尚未完成 | CX off: 当前记录的当日账务尚未完成"},
    {"DayCompleteOffersDayCompleteAndConfirm", 7, DayComplete, Dec01, "", false,
     "WC on | QR on | CX off: 当前记录尚未切换完成"},
    {"SwitchedOffersUndoOnly", 7, Switched, Dec01, "2019-12-01", false,
     "WC off: 本账套已有生效的切换（切换日期 2019-12-01） | QR off: 当前记录已切换完成 | CX on"},
    {"SwitchOfAnotherDateInForceOffersNothing", 7, DayComplete, Dec01, "2019-11-15", false,
     "WC off: 本账套已有生效的切换（切换日期 2019-11-15） | QR off: 本账套已有生效的切换（切换日期 2019-11-15） | "
     "CX off: 当前记录尚未切换完成"},
    {"SwitchedRecordOfAnotherDateInForceIsNotUndone", 7, Switched, Dec01, "2019-11-15", false,
     "WC off: 本账套已有生效的切换（切换日期 2019-11-15） | QR off: 当前记录已切换完成 | "
     "CX off: 生效的切换日期为 2019-11-15，不是所选的切换日期 2019-12-01"},
    {"SwitchedRecordWithoutSwitchInForceIsNotUndone", 7, Switched, Dec01, "", false,
     "WC on | QR off: 当前记录已切换完成 | CX off: 本账套没有生效的切换"},
    {"GrantFiveNeverConfirms", 5, DayComplete, Dec01, "", false,
     "WC on | QR off: 当前用户没有本账套“确认切换”的权限 | CX off: 当前记录尚未切换完成"},
    {"GrantFiveUndoes", 5, Switched, Dec01, "2019-12-01", false,
     "WC off: 本账套已有生效的切换（切换日期 2019-12-01） | QR off: 当前用户没有本账套“确认切换”的权限 | CX on"},
    {"GrantTwoConfirmsButCannotCompleteTheDay", 2, DayComplete, Dec01, "", false,
     "WC off: 当前用户没有本账套“当日账务完成”的权限 | QR on | CX off: 当前用户没有本账套“撤销切换”的权限"},
    {"GrantZeroOffersNothing", 0, DayComplete, Dec01, "", false,
     "WC off: 当前用户没有本账套“当日账务完成”的权限 | QR off: 当前用户没有本账套“确认切换”的权限 | "
     "CX off: 当前用户没有本账套“撤销切换”的权限"},
    {"RecordOfAnotherDateIsNotConfirmed", 7, WithDay(DayComplete, Nov30), Dec01, "", false,
     "WC on | QR off: 当前记录不是所选切换日期（2019-12-01）的记录 | CX off: 当前记录不是所选切换日期（2019-12-01）的记录"},
    {"RecordTimeOfDayDoesNotMatter", 7, WithDay(DayComplete, Dec01 + 0.6), Dec01, "", false,
     "WC on | QR on | CX off: 当前记录尚未切换完成"},
    {"MultiSelectOffersDayCompleteOnly", 7, DayComplete, Dec01, "", true,
     "WC on | QR off: 多选模式下不能切换，请改为单选 | CX off: 多选模式下不能切换，请改为单选"},
    {"NoAccountSetOffersNothing", 7, DayComplete, Dec01, "", false,
     "WC off: 未选择账套 | QR off: 未选择账套 | CX off: 未选择账套", false},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SwitchEnabling, ::testing::ValuesIn(kEnablingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct UnreadSwitchDateCase {
    const char* Name;
    BusinessResult Answer;   // the failed read of the switch date in force
};

std::ostream& operator<<(std::ostream& out, const UnreadSwitchDateCase& c)
{
    return out << c.Name;
}

class UnreadSwitchDate : public WorkspaceFixture, public ::testing::WithParamInterface<UnreadSwitchDateCase> {};

// A date that could not be read must hold back day complete and confirm instead of passing for "no
// switch in force". The second half shows that the state is not final.
TEST_P(UnreadSwitchDate, keepsTheActionsBackUntilAReadSucceeds)
{
    // Given a record ready for confirmation and a switch date that cannot be read.
    Server->Rows = {DayComplete};
    // Only one answer is scripted, for the first read; the reads after it are expected to succeed.
    Server->Answers[QStringLiteral("Get_Account_SysParam")] = {GetParam().Answer};
    ShowForm();
    Choose(QStringLiteral("12"));
    Form->dtpQhrq->SetDate(Dec01);
    Idle();

    const char* unknown = "未能读取本账套生效的切换日期，请稍后刷新重试";
    // The one arg call fills both "%1" places with the same reason. CX keeps the record's own
    // reason, since a record that is not switched cannot be undone whatever the date is.
    EXPECT_EQ(StateOf(Form->actWC, "WC") + " | " + StateOf(Form->actQR, "QR") + " | " + StateOf(Form->actCX, "CX"),
              QStringLiteral("WC off: %1 | QR off: %1 | CX off: 当前记录尚未切换完成").arg(QString::fromUtf8(unknown)));
    EXPECT_FALSE(Form->SwitchDateParamKnown());

    // When the date is read again, and now answered.
    Choose(QStringLiteral("13"));
    // Going to account set 13 and back makes the form read the date of 12 anew.
    Choose(QStringLiteral("12"));
    Idle();

    EXPECT_TRUE(Form->SwitchDateParamKnown());
    EXPECT_TRUE(Form->actWC->Enabled());
    EXPECT_TRUE(Form->actQR->Enabled());
}

// A code of 0 is not enough: the last case answers a bare date that is no record set and must
// count as unread too. The expected hint is the same for all three, so the server's message does
// not appear in it.
INSTANTIATE_TEST_SUITE_P(
    Reads, UnreadSwitchDate,
    ::testing::Values(UnreadSwitchDateCase{"NegativeCode", {-3, {}, QStringLiteral("参数服务暂不可用")}},
                      UnreadSwitchDateCase{"NegativeCodeWithoutMessage", {-3, {}, {}}},
                      UnreadSwitchDateCase{"AnswerThatIsNoRecordSet", {0, QByteArrayLiteral("2019-12-01"), {}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Rights that could not be read (the server or its database is gone, the login has ended) are
// unknown, not "none": the actions wait with a hint that says what happened, and the next
// read that succeeds decides again.
TEST_F(SwitchEnablingWhenRightsAreUnknown, saysWhatHappenedAndDecidesAgainOnTheNextRead)
{
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 0, 0, 0}};
    Server->grants[12] = 7;
    ShowForm();
    Choose(QStringLiteral("12"));
    Form->dtpQhrq->SetDate(Dec01);
    // The failure is set after the account set was chosen, so it is met by the rights read that
    // Idle brings about.
    Server->grantFailure = QStringLiteral("服务器的数据库暂时无法使用");
    Idle();

    const QString unknown = QStringLiteral("未能读取本账套的权限：服务器的数据库暂时无法使用");
    EXPECT_EQ(StateOf(Form->actWC, "WC") + " | " + StateOf(Form->actQR, "QR"),
              QStringLiteral("WC off: %1 | QR off: %1").arg(unknown));

    // Nothing is chosen or refreshed here: the next Idle alone must read the rights again and
    // offer the confirmation.
    Server->grantFailure.clear();
    Idle();
    EXPECT_TRUE(Form->actQR->Enabled()) << Form->actQR->Hint().toStdString();
}

// How the user asks again for a switch date that could not be read, as the hint advises.
struct AskAgainCase {
    const char* Name;
    // Performs the user's gesture on the form already shown, after the first read has failed.
    std::function<void(TvqQuorvantelixForm*)> AskAgain;
};

std::ostream& operator<<(std::ostream& out, const AskAgainCase& c)
{
    return out << c.Name;
}

class UnknownSwitchDateAskedAgain : public WorkspaceFixture, public ::testing::WithParamInterface<AskAgainCase> {};

// Checks the calls as an ordered list, so a second read of the date, or one sent before the list
// is loaded, fails the test as surely as a missing one.
TEST_P(UnknownSwitchDateAskedAgain, readsTheSwitchDateAgainAfterTheListAndOnlyOnce)
{
    Server->Rows = {DayComplete};
    Server->Answers[QStringLiteral("Get_Account_SysParam")] = {{-3, {}, QStringLiteral("参数服务暂不可用")}};
    ShowForm();
    Choose(QStringLiteral("12"));
    Form->dtpQhrq->SetDate(Dec01);
    Idle();
    ASSERT_FALSE(Form->SwitchDateParamKnown());
    QCoreApplication::processEvents();   // the user acts again from the event loop
    // Drops the calls made while the form was set up; what remains at the end was caused by the
    // gesture or by the Idle after it.
    Server->calls.clear();

    GetParam().AskAgain(Form);
    QCoreApplication::processEvents();
    // Idle runs before the calls are counted, so a repeated read started from there would show up
    // as well.
    Idle();

    // The table of enciphered parameters is read once in the module's life, whenever that is.
    QStringList called = Server->MethodsCalled();
    called.removeAll(QStringLiteral("Get_SysParam_Encrypt"));
    EXPECT_EQ(called, (QStringList{SwitchListMethod, QStringLiteral("Get_Account_SysParam")}));
    EXPECT_TRUE(Form->SwitchDateParamKnown());
    EXPECT_TRUE(Form->actQR->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnknownSwitchDateAskedAgain,
    ::testing::Values(AskAgainCase{"RefreshKey", [](TvqQuorvantelixForm* form) {
                                       QTest::keyClick(form->tvYwlb, Qt::Key_F5);
                                   }},
                      AskAgainCase{"SameAccountSetChosenAgain", [](TvqQuorvantelixForm* form) {
                                       QComboBox* combo = form->cb_ztbh->ComboBox();
                                       // Picking the entry that is already current changes no
                                       // index, so Qt reports it through activated alone; the
                                       // signal is emitted by hand to stand for that pick.
                                       emit combo->activated(combo->currentIndex());
                                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

class SwitchButtons : public WorkspaceFixture {};

// The tool tip changes its role with the state: the reason while the action is off, the action's
// own text while it is on.
TEST_F(SwitchButtons, followTheirActionsAndShowTheReasonAsToolTip)
{
    Server->Rows = {Open};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();

    EXPECT_EQ(LinkedAction(Form->btnQR), Form->actQR);
    EXPECT_FALSE(Form->btnQR->isEnabled());
    EXPECT_EQ(Form->btnQR->toolTip(), QStringLiteral("当前记录的当日账务尚未完成"));
    EXPECT_TRUE(Form->btnWC->isEnabled());
    EXPECT_EQ(Form->btnWC->toolTip(), QStringLiteral("当日账务完成"));
}

// Qt shows a tool tip that looks like rich text as markup, so the tag has to reach the user as the
// characters the server sent. The whole value is compared with the picker's date: although it ends
// in 2019-12-01, it is not equal to it, and undo stays off.
TEST_F(SwitchButtons, showTheServersSwitchDateInTheirToolTipsAsPlainText)
{
    // Given a switch date in force that the server gives as markup.
    Server->Rows = {Switched};
    Server->SwitchDates[12] = QStringLiteral("<img src=\"x.png\">2019-12-01");
    ShowForm();
    Choose(QStringLiteral("12"));
    Form->dtpQhrq->SetDate(Dec01);
    Idle();

    EXPECT_EQ(ShownText(Form->btnWC->toolTip()), QStringLiteral("本账套已有生效的切换（切换日期 <img src=\"x.png\">2019-12-01）"));
    EXPECT_EQ(ShownText(Form->btnCX->toolTip()),
              QStringLiteral("生效的切换日期为 <img src=\"x.png\">2019-12-01，不是所选的切换日期 2019-12-01"));
}

// The day of the Open record is not complete, so confirm is off, and the click must send no call
// whose name starts with LCCP_.
TEST_F(SwitchButtons, aDisabledActionDoesNotRunWhenClicked)
{
    Server->Rows = {Open};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();
    Server->calls.clear();

    Form->btnQR->click();

    EXPECT_TRUE(Server->MethodsCalled(QStringLiteral("LCCP_")).isEmpty());
}

// The date is not set here, so the test relies on the picker already standing on the record's day.
// The order of the two calls counts: LCCP_QRQH_JY goes first and LCCP_QRQH_ZX follows.
TEST_F(SwitchButtons, anEnabledActionRunsWhenClicked)
{
    Server->Rows = {DayComplete};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();
    Server->calls.clear();

    Form->btnQR->click();

    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")),
              (QStringList{QStringLiteral("LCCP_QRQH_JY"), QStringLiteral("LCCP_QRQH_ZX")}));
}

// ---- ListSelectAction

class ListSelection : public WorkspaceFixture {};

// The answer is an array of the number 1 and the record's id, here 1 and 77. The act is given in
// capitals and must be recognised.
TEST_F(ListSelection, answersOneAndTheNodeIdOfAnEligibleRecord)
{
    Server->Rows = {SwitchRow{77, 12, Dec01, 1, 1, 0, 0}};
    ShowForm();
    Choose(QStringLiteral("12"));

    Variant answer;
    Form->ListSelectAction(Form->SelectedList(), answer, QStringLiteral("QRQH"));

    EXPECT_EQ(answer, VarArrayOf({Variant(1), Variant(77)}));
}

// Each of the three calls spoils one condition: a list that is not the form's, an act that is no
// switch, and an undo for a record not yet switched.
TEST_F(ListSelection, answersNullForAnotherListAnotherActOrAnIneligibleRecord)
{
    Server->Rows = {SwitchRow{77, 12, Dec01, 1, 1, 0, 0}};
    ShowForm();
    Choose(QStringLiteral("12"));
    TvqQuorvantelixFrame other(Form);

    // Starts from 5 and is set back to it before each call, so a method that merely left the
    // answer alone would fail.
    Variant answer = Variant(5);
    Form->ListSelectAction(&other, answer, QStringLiteral("qrqh"));
    EXPECT_TRUE(answer.IsNull());
    answer = Variant(5);
    Form->ListSelectAction(Form->SelectedList(), answer, QStringLiteral("sc"));
    EXPECT_TRUE(answer.IsNull());
    answer = Variant(5);
    Form->ListSelectAction(Form->SelectedList(), answer, QStringLiteral("cxqh"));
    EXPECT_TRUE(answer.IsNull());
}

// Compares the object and the method the list has stored, so the link is checked with no record or
// account set at hand.
TEST_F(ListSelection, theListHoldsTheFormsSelectActionWithoutCallingIt)
{
    ShowForm();
    EXPECT_TRUE(List()->MultiSelectAction().Is(Form, &TvqQuorvantelixForm::ListSelectAction));
}

// After a reload of another account set failed, the list still shows the records of the one
// chosen before: their rights and dates must not open a switch of the chosen one.
TEST_F(ListSelection, aRecordOfAnotherAccountSetIsNeverEligible)
{
    // The record belongs to 13 and both account sets carry full rights, so neither a missing right
    // nor the record's state can be what blocks it later.
    Server->Rows = {SwitchRow{5, 13, Dec01, 1, 1, 0, 0}};
    Server->grants[12] = 7;
    Server->grants[13] = 7;
    ShowForm();
    Choose(QStringLiteral("13"));
    Idle();
    ASSERT_TRUE(Form->actQR->Enabled());
    // Set only after 13 was loaded, so the failure hits the reload for account set 12.
    Server->ListAnswer = BusinessResult{-11, {}, QStringLiteral("数据库故障")};

    Choose(QStringLiteral("12"));
    Idle();

    // Without the leftover record the checks below would pass for the wrong reason, namely an
    // empty list.
    ASSERT_EQ(List()->ADODataSet1->RecordCount(), 1) << "the failed reload kept account set 13's record";
    Variant answer;
    Form->ListSelectAction(List(), answer, QStringLiteral("qrqh"));
    EXPECT_TRUE(answer.IsNull());
    EXPECT_FALSE(Form->actQR->Enabled());
    // The hint proves that the account set was the reason, since the same record was offered for
    // confirmation while 13 was chosen.
    EXPECT_EQ(Form->actQR->Hint(), QStringLiteral("当前记录不是所选账套的记录"));
}

} // namespace
