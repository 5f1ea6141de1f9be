// The switch workflow: which business methods a switch action runs for each answer of the
// server and of the user, which boxes it shows, and that it always refreshes afterwards.
#include "WorkspaceTestSupport.h"

#include "SwitchSteps.h"
#include "TAction.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"
#include "vqfCommonCalendar.h"

#include <QStringList>

namespace {

// Runs each switch action against scripted answers and compares the business methods sent and the
// boxes shown. An action sends its check method, goes on to its execution method only if the check
// passes or the user accepts its question, and then refreshes the list and the switch date. Boxes
// and calls are cleared after the form is set up, so that only the action's own traffic is
// compared. The tests at the end pin the request text and the step numbers 1 to 6 behind these
// methods.
const QString Caption = QStringLiteral("理财产品资管新规分类核算切换");

struct WorkflowCase {
    const char* Name;
    TSwitchAction Action;
    BusinessResult Check;
    // Left empty in the rows where the check already stops the action, since this answer is then
    // never asked for.
    BusinessResult Run;
    std::vector<int> UserAnswers;   // to the boxes, in order; none: the default button
    const char* Methods;            // the switch methods run, in order
    std::vector<const char*> Boxes; // "text|0xflags" under the switch caption
    bool AccountSetChosen = true;
};

std::ostream& operator<<(std::ostream& out, const WorkflowCase& c)
{
    return out << c.Name;
}

class SwitchWorkflow : public WorkspaceFixture, public ::testing::WithParamInterface<WorkflowCase> {
protected:
    // Calls the form's handlers directly rather than through the actions, so a disabled action
    // still runs. The table needs this: its record is not switched, so undo would not be offered,
    // and one case has no account set at all.
    void RunAction(TSwitchAction action)
    {
        switch (action) {
        case TSwitchAction::DayComplete: Form->actWCExecute(Form->actWC); break;
        case TSwitchAction::Confirm: Form->actQRExecute(Form->actQR); break;
        case TSwitchAction::Undo: Form->actCXExecute(Form->actCX); break;
        }
    }
};

// Names the check step, which ends in _JY; RunOf names the matching execution step, which ends in
// _ZX.
const char* CheckOf(TSwitchAction action)
{
    switch (action) {
    case TSwitchAction::DayComplete: return "LCCP_DRZWWC_JY";
    case TSwitchAction::Confirm: return "LCCP_QRQH_JY";
    case TSwitchAction::Undo: return "LCCP_CXQH_JY";
    }
    return "";
}

const char* RunOf(TSwitchAction action)
{
    switch (action) {
    case TSwitchAction::DayComplete: return "LCCP_DRZWWC_ZX";
    case TSwitchAction::Confirm: return "LCCP_QRQH_ZX";
    case TSwitchAction::Undo: return "LCCP_CXQH_ZX";
    }
    return "";
}

TEST_P(SwitchWorkflow, runsTheStepsTheAnswersAllowAndAlwaysRefreshes)
{
    const WorkflowCase& c = GetParam();
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 1, 0, 0}};
    ShowForm();
    if (c.AccountSetChosen)
        Choose(QStringLiteral("12"));
    // Scripted after the form has loaded and before the action runs; each step gets one answer.
    Server->Answers[CheckOf(c.Action)] = {c.Check};
    Server->Answers[RunOf(c.Action)] = {c.Run};
    Boxes.Clear();
    for (int answer : c.UserAnswers)
        Boxes.QueueAnswer(answer);
    Server->calls.clear();

    RunAction(c.Action);

    // The steps, then the refresh that ends every action: the list is asked again and the
    // switch date reread (neither is sent while no account set is chosen).
    QStringList expected;
    // Splitting an empty text would give a list with one empty entry, so the case that sends
    // nothing needs this guard.
    if (*c.Methods != '\0')
        expected = QString::fromUtf8(c.Methods).split(u',');
    if (c.AccountSetChosen)
        expected << SwitchListMethod << QStringLiteral("Get_Account_SysParam");
    QStringList called = Server->MethodsCalled();
    // This read may happen along the way but is not part of the sequence under test, so it is
    // taken out before the order is compared.
    called.removeAll(QStringLiteral("Get_SysParam_Encrypt"));
    EXPECT_EQ(called, expected);
    QStringList expectedBoxes;
    for (const char* box : c.Boxes)
        expectedBoxes.append(Caption + u'|' + QString::fromUtf8(box));
    EXPECT_EQ(BoxLines(), expectedBoxes);
}

// A return code of 0 passes silently even with a message. Code -9 asks with 0x121, and only IDOK
// goes on; with no queued answer the default button counts as a refusal. Other negative codes warn
// with 0x30. For example, -1 without a message at the check yields a text naming LCCP_QRQH_JY and
// the code, and LCCP_QRQH_ZX is never sent.
const WorkflowCase kWorkflowCases[] = {
    {"CheckPassesWithMessageRunsAndShowsNothing", TSwitchAction::Confirm, {0, {}, "校验通过"}, {0, {}, "完成"}, {},
     "LCCP_QRQH_JY,LCCP_QRQH_ZX", {}},
    {"CheckFailsWithMessageWarnsAndSkipsTheExecution", TSwitchAction::Confirm, {-6, {}, "1、理财产品分类为空"}, {}, {},
     "LCCP_QRQH_JY", {"1、理财产品分类为空|0x30"}},
    {"CheckFailsWithoutMessageStillFailsAndNamesTheMethod", TSwitchAction::Confirm, {-1, {}, {}}, {}, {},
     "LCCP_QRQH_JY", {"业务方法“LCCP_QRQH_JY”执行失败（返回代码 -1），服务器没有说明原因。|0x30"}},
    {"CheckQuestionAnsweredOkRuns", TSwitchAction::DayComplete, {-9, {}, "有凭证尚未审核，确定吗？"}, {}, {IDOK},
     "LCCP_DRZWWC_JY,LCCP_DRZWWC_ZX", {"有凭证尚未审核，确定吗？|0x121"}},
    {"CheckQuestionAnsweredCancelSkips", TSwitchAction::DayComplete, {-9, {}, "有凭证尚未审核，确定吗？"}, {}, {IDCANCEL},
     "LCCP_DRZWWC_JY", {"有凭证尚未审核，确定吗？|0x121"}},
    {"CheckQuestionLeftAtItsDefaultButtonSkips", TSwitchAction::Undo, {-9, {}, "确定撤销吗？"}, {}, {},
     "LCCP_CXQH_JY", {"确定撤销吗？|0x121"}},
    {"CheckQuestionWithoutMessageNamesTheStepAndTheMethod", TSwitchAction::Confirm, {-9, {}, {}}, {}, {IDOK},
     "LCCP_QRQH_JY,LCCP_QRQH_ZX",
     {"确认切换的校验（业务方法“LCCP_QRQH_JY”）需要您确认后才能继续，服务器没有说明原因。是否继续？|0x121"}},
    {"ExecutionQuestionWithoutMessageNamesTheStepAndTheMethod", TSwitchAction::Undo, {0, {}, {}}, {-9, {}, {}},
     {IDCANCEL}, "LCCP_CXQH_JY,LCCP_CXQH_ZX",
     {"撤销切换的执行（业务方法“LCCP_CXQH_ZX”）需要您确认后才能继续，服务器没有说明原因。是否继续？|0x121"}},
    {"ExecutionQuestionAnsweredCancelEndsQuietly", TSwitchAction::Confirm, {0, {}, {}}, {-9, {}, "再次确认？"}, {IDCANCEL},
     "LCCP_QRQH_JY,LCCP_QRQH_ZX", {"再次确认？|0x121"}},
    {"ExecutionFailsWithMessageWarns", TSwitchAction::Undo, {0, {}, {}}, {-5, {}, "没有可撤销的切换"}, {},
     "LCCP_CXQH_JY,LCCP_CXQH_ZX", {"没有可撤销的切换|0x30"}},
    {"ExecutionFailsWithoutMessageNamesTheMethod", TSwitchAction::DayComplete, {0, {}, {}}, {-11, {}, {}}, {},
     "LCCP_DRZWWC_JY,LCCP_DRZWWC_ZX", {"业务方法“LCCP_DRZWWC_ZX”执行失败（返回代码 -11），服务器没有说明原因。|0x30"}},
    {"NoAccountSetSendsNothing", TSwitchAction::Confirm, {}, {}, {}, "", {}, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, SwitchWorkflow, ::testing::ValuesIn(kWorkflowCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The request text

class SwitchRequest : public WorkspaceFixture {};

TEST_F(SwitchRequest, carriesTheChosenAccountSetAndTheWholeDayNumber)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    // Dec01 is day 43800, so the picker holds 43800.8, and both steps must send 43800.
    Form->dtpQhrq->SetDate(Dec01 + 0.8);
    Server->calls.clear();

    Form->actQRExecute(Form->actQR);

    EXPECT_EQ(Server->RequestsOf(QStringLiteral("LCCP_QRQH_JY")), QStringList{QStringLiteral("<Param l_ztbh=\"12\" d_rq=\"43800\"/>")});
    EXPECT_EQ(Server->RequestsOf(QStringLiteral("LCCP_QRQH_ZX")), QStringList{QStringLiteral("<Param l_ztbh=\"12\" d_rq=\"43800\"/>")});
}

TEST(SwitchRequestText, dropsTheTimeOfDayAndEscapesTheAccountSetText)
{
    // The fraction is cut off, not rounded: 43800.99 rounded would give 43801, the next day.
    EXPECT_EQ(SwitchRequestText(QStringLiteral("12"), Dec01 + 0.99), QStringLiteral("<Param l_ztbh=\"12\" d_rq=\"43800\"/>"));
    // The account set text holds all five characters that XML reserves, and each must come out as
    // an entity, or the text would end the attribute early.
    EXPECT_EQ(SwitchRequestText(QStringLiteral("1\"/><x a=\"&'<"), Dec01),
              QStringLiteral("<Param l_ztbh=\"1&quot;/&gt;&lt;x a=&quot;&amp;&apos;&lt;\" d_rq=\"43800\"/>"));
}

TEST(SwitchStepName, namesTheActionAndWhetherItChecksOrCarriesOut)
{
    QStringList names;
    // Runs one past each end of the valid range 1 to 6. Steps 0 and 7 give empty names, seen as
    // the leading and trailing comma; odd steps are checks and even ones executions, so 3 checks a
    // confirmation and 4 carries it out.
    for (uint32_t step = 0; step <= 7; ++step)
        names.append(SwitchStepName(step));
    EXPECT_EQ(names.join(u','), QStringLiteral(",当日账务完成的校验,当日账务完成的执行,确认切换的校验,确认切换的执行,"
                                               "撤销切换的校验,撤销切换的执行,"));
}

TEST(SwitchStepMethod, knowsSixStepsAndNothingElse)
{
    QStringList methods;
    // Uses the same numbering as the step names, so step 5 is LCCP_CXQH_JY; a step added to one
    // mapping has to be added to the other.
    for (uint32_t step = 0; step <= 7; ++step)
        methods.append(SwitchStepMethod(step));
    EXPECT_EQ(methods.join(u','), QStringLiteral(",LCCP_DRZWWC_JY,LCCP_DRZWWC_ZX,LCCP_QRQH_JY,LCCP_QRQH_ZX,"
                                                 "LCCP_CXQH_JY,LCCP_CXQH_ZX,"));
}

TEST_F(SwitchRequest, anUnknownStepSendsNothingAndDoesNotPass)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    Server->calls.clear();

    // An account set is chosen, so the refusal can only come from the step number: 7 and 0 lie
    // just outside the range.
    EXPECT_FALSE(Form->CallSwitchMethod(7));
    EXPECT_FALSE(Form->CallSwitchMethod(0));
    EXPECT_TRUE(Server->calls.isEmpty());
}

} // namespace
