// The three switch steps, each a check method ("_JY") and an execution method ("_ZX"). An
// execution method checks again before it changes anything; only the check's question
// (code -9) is not asked again, since the user has accepted it.
#include "BusinessMethods_p.h"
#include "ServerDates.h"
#include "RequestText.h"
#include "Statement.h"
#include "SwitchRecords.h"
#include "SwitchStateRules.h"

#include <limits>

namespace vqserver {

namespace {

// One switch step's request, after the gate: the account set, the day and the state.
class SwitchStep {
public:
    // Loads what every step needs, so the steps start from the same facts. The parameters come
    // first because the grant is looked up for the account set they name; grantBit differs per
    // step, so a right to confirm does not serve to undo.
    SwitchStep(MethodContext& context, int grantBit, const QString& stepName)
        : FContext(context), FStepName(stepName)
    {
        const RequestText request(context.request, "Param");
        FAccountSetId = request.Integer("l_ztbh", 1, std::numeric_limits<int32_t>::max());
        FDay = request.Integer("d_rq", OleDate::FirstDay, OleDate::LastDay);
        // The account set's row is already locked (BusinessServer), before this step's checks.
        FAccountSet = context.directory.RequireGrant(context.userId, FAccountSetId, grantBit, stepName);
        // Read once and kept: a step that changes the parameter later still sees the old value in
        // this object. Empty means no switch is in force.
        FSwitchDateInForce = context.params.PlainValue(FAccountSetId, SwitchDateParam());
    }

    int64_t AccountSetId() const { return FAccountSetId; }
    int64_t Day() const { return FDay; }
    QString DayText() const { return OleDate::DayText(FDay); }
    // "账套 12（稳健增利一号）".
    QString AccountSetText() const { return QStringLiteral("账套 %1（%2）").arg(FAccountSetId).arg(FAccountSet.name); }
    const QString& SwitchDateInForce() const { return FSwitchDateInForce; }
    // Queries the database on each call, so callers keep the result rather than ask twice.
    std::optional<SwitchRecord> Record() { return SwitchRecords(FContext.db).Find(FAccountSetId, FDay); }
    SwitchRules Rules() { return SwitchRules(FContext.db, FAccountSetId, FDay); }
    QString Maker() const { return QString::number(FContext.userId); }

    // Day complete and confirm both start with this. It looks at the account set and not the
    // requested day, so a switch in force on one date blocks these steps for other dates too.
    void RequireNoSwitchInForce() const
    {
        if (!FSwitchDateInForce.isEmpty())
            Refuse(ReplyCode::WrongState,
                   QStringLiteral("%1的切换（切换日期 %2）正在生效，不能%3；如需%3，请先撤销切换")
                       .arg(AccountSetText(), FSwitchDateInForce, FStepName));
    }

    void RefuseBrokenRules(const QStringList& broken) const
    {
        if (broken.isEmpty())
            return;
        // The broken rules go into one refusal, one per line, so the user can settle them
        // together.
        Refuse(ReplyCode::RuleBroken, QStringLiteral("%1切换日期 %2 不能%3，校验未通过：\n%4")
                                          .arg(AccountSetText(), DayText(), FStepName, broken.join(u'\n')));
    }

    // Sets the message only and leaves the reply code as it is.
    void Answer(const QString& message) { FContext.reply.message = message; }

private:
    MethodContext& FContext;
    QString FStepName;
    int64_t FAccountSetId = 0;
    int64_t FDay = 0;
    AccountSet FAccountSet;
    QString FSwitchDateInForce;
};

const QString DayCompleteName = QStringLiteral("当日账务完成");
const QString ConfirmName = QStringLiteral("确认切换");
const QString UndoName = QStringLiteral("撤销切换");

// Touches the ledger rows of the switch day alone; earlier rows keep their classification. Later
// rows cannot be there, since the confirm and undo rules both refuse them. A day without ledger
// rows is no error.
void MarkVatLedger(Storage& db, int64_t accountSetId, int64_t day, bool newClassification)
{
    db.Prepare("UPDATE vat_ledger SET l_xfl = ?3 WHERE l_ztbh = ?1 AND d_rq = ?2")
        .Bind(1, accountSetId)
        .Bind(2, day)
        .Bind(3, newClassification ? 1 : 0)
        .Run();
}

// A record that is already day complete but not switched passes, so the step can be repeated, for
// instance to refresh the voucher flag after more vouchers are booked.
void RefuseDayCompleteState(SwitchStep& step)
{
    step.RequireNoSwitchInForce();
    const std::optional<SwitchRecord> record = step.Record();
    if (record && record->switched)
        Refuse(ReplyCode::WrongState, QStringLiteral("%1在 %2 的切换已完成，不能再做当日账务完成")
                                          .arg(step.AccountSetText(), step.DayText()));
}

// Checks the state before the accounting rules, so a step taken out of order is refused for that
// reason and not with a list of broken rules. The record is returned so that the execution method
// has the id of the row it must change.
SwitchRecord RefuseConfirmState(SwitchStep& step)
{
    step.RequireNoSwitchInForce();
    const std::optional<SwitchRecord> record = step.Record();
    if (!record || !record->dayComplete)
        Refuse(ReplyCode::WrongState, QStringLiteral("%1在 %2 尚未做当日账务完成，请先完成当日账务")
                                          .arg(step.AccountSetText(), step.DayText()));
    if (record->switched)
        Refuse(ReplyCode::WrongState,
               QStringLiteral("%1在 %2 已确认切换").arg(step.AccountSetText(), step.DayText()));
    step.RefuseBrokenRules(step.Rules().ConfirmBreaks());
    return *record;
}

SwitchRecord RefuseUndoState(SwitchStep& step)
{
    if (step.SwitchDateInForce().isEmpty())
        Refuse(ReplyCode::WrongState, QStringLiteral("%1没有正在生效的切换，无需撤销").arg(step.AccountSetText()));
    // Compared as text, which works because confirming stores the parameter with the same DayText.
    // With a switch in force for one day, a request to undo the next day is refused.
    if (step.SwitchDateInForce() != step.DayText())
        Refuse(ReplyCode::WrongState, QStringLiteral("%1正在生效的切换日期是 %2，不是 %3")
                                          .arg(step.AccountSetText(), step.SwitchDateInForce(), step.DayText()));
    const std::optional<SwitchRecord> record = step.Record();
    // The parameter alone is not enough: the day's record must be marked switched as well.
    // Confirming sets both, so undo expects to find both.
    if (!record || !record->switched)
        Refuse(ReplyCode::WrongState,
               QStringLiteral("%1在 %2 没有已完成的切换记录").arg(step.AccountSetText(), step.DayText()));
    step.RefuseBrokenRules(step.Rules().UndoBreaks());
    return *record;
}

} // namespace

void CheckDayComplete(MethodContext& context)
{
    SwitchStep step(context, GrantBit::DayComplete, DayCompleteName);
    RefuseDayCompleteState(step);
    const QStringList unaudited = step.Rules().UnauditedVouchers();
    // Unaudited vouchers do not forbid the step; they turn the answer into a question. With 7 of
    // them the text gives the count 7, the first five numbers and "等共7项".
    if (!unaudited.isEmpty()) {
        context.reply.code = ReplyCode::Question;
        context.reply.message = QStringLiteral("%1在 %2 有 %3 张凭证尚未审核：%4。\n确定要完成当日账务吗？")
                                    .arg(step.AccountSetText(), step.DayText())
                                    .arg(unaudited.size())
                                    .arg(ListItems(unaudited));
        // Returns here so that the "校验通过" answer below does not replace the question.
        return;
    }
    step.Answer(QStringLiteral("校验通过"));
}

void ExecuteDayComplete(MethodContext& context)
{
    SwitchStep step(context, GrantBit::DayComplete, DayCompleteName);
    RefuseDayCompleteState(step);
    // Old balances that are left do not stop day complete; the result is only stored as the
    // voucher flag. They do stop the confirmation later, through rule 3. Unaudited vouchers are
    // not looked at here.
    SwitchRecords(context.db)
        .MarkDayComplete(step.AccountSetId(), step.Day(), step.Rules().OldBalancesCleared(), step.Maker(),
                         OleDate::Now());
    step.Answer(QStringLiteral("%1在 %2 的当日账务已完成").arg(step.AccountSetText(), step.DayText()));
}

void CheckConfirmSwitch(MethodContext& context)
{
    SwitchStep step(context, GrantBit::Confirm, ConfirmName);
    // The returned record is dropped, as the check only needs the refusals and writes nothing.
    RefuseConfirmState(step);
    step.Answer(QStringLiteral("校验通过"));
}

void ExecuteConfirmSwitch(MethodContext& context)
{
    SwitchStep step(context, GrantBit::Confirm, ConfirmName);
    const SwitchRecord record = RefuseConfirmState(step);
    // Confirming changes three places: the record, the day's ledger rows and the switch date
    // parameter. The parameter is what puts the switch in force and blocks day complete and
    // another confirm; undo needs both it and the record, so a change to one of these writes must
    // be matched in ExecuteUndoSwitch.
    SwitchRecords(context.db).MarkSwitched(record.id, step.Maker(), OleDate::Now());
    MarkVatLedger(context.db, step.AccountSetId(), step.Day(), true);
    context.params.Set(step.AccountSetId(), SwitchDateParam(), step.DayText(), context.userId);
    step.Answer(QStringLiteral("%1已按 %2 确认切换").arg(step.AccountSetText(), step.DayText()));
}

void CheckUndoSwitch(MethodContext& context)
{
    SwitchStep step(context, GrantBit::Undo, UndoName);
    // Unlike the other two steps, this one needs a switch in force and refuses when there is none.
    RefuseUndoState(step);
    step.Answer(QStringLiteral("校验通过"));
}

void ExecuteUndoSwitch(MethodContext& context)
{
    SwitchStep step(context, GrantBit::Undo, UndoName);
    const SwitchRecord record = RefuseUndoState(step);
    // Reverses the three changes of the confirmation. The ledger rows of the day all go back to 0,
    // whatever they held before confirming.
    SwitchRecords(context.db).MarkUndone(record.id, step.Maker(), OleDate::Now());
    MarkVatLedger(context.db, step.AccountSetId(), step.Day(), false);
    // The empty value is what the other steps read as no switch in force, so the account set can
    // then be confirmed again, for this day or another that is day complete.
    context.params.Set(step.AccountSetId(), SwitchDateParam(), QString(), context.userId);
    step.Answer(QStringLiteral("%1在 %2 的切换已撤销").arg(step.AccountSetText(), step.DayText()));
}

} // namespace vqserver
