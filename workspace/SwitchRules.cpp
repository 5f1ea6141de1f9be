#include "SwitchRules.h"

#include "vqDateUtils.h"

#include <optional>

namespace {

TSwitchRule Offered()
{
    return {true, {}};
}

TSwitchRule Refused(const QString& reason)
{
    return {false, reason};
}

// The chosen account set's id; false when none is chosen.
bool ChosenAccountSet(const TSwitchSituation& s, int& id)
{
    if (s.AccountSet.isEmpty())
        return false;
    bool ok = false;
    // Text that is not a whole number fails here with id 0, and callers then answer as if no
    // account set were chosen.
    id = s.AccountSet.toInt(&ok);
    return ok;
}

BookGrantAnswer GrantOf(const TSwitchSituation& s, int accountSet)
{
    return s.GrantOf ? s.GrantOf(accountSet) : BookGrantAnswer{};
}

QString NoGrant(TSwitchAction action)
{
    return QStringLiteral("当前用户没有本账套“%1”的权限").arg(SwitchActionCaption(action));
}

// Whether the user lacks the action's right on the account set. Rights that could not be read
// are unknown, not "none": the reason says what happened, and the next read that succeeds
// decides again.
std::optional<TSwitchRule> GrantRefusal(const TSwitchSituation& s, int accountSet, int bit, TSwitchAction action)
{
    const BookGrantAnswer grant = GrantOf(s, accountSet);
    if (!grant.failure.isEmpty())
        return Refused(QStringLiteral("未能读取本账套的权限：%1").arg(grant.failure));
    if ((grant.bits & bit) == 0)
        return Refused(NoGrant(action));
    return std::nullopt;
}

QString SwitchInForce(const TSwitchSituation& s)
{
    return QStringLiteral("本账套已有生效的切换（切换日期 %1）").arg(s.SwitchDateParam);
}

// A failed read says nothing of the switch in force: "" there would mean that none is.
QString SwitchDateUnknown()
{
    return QStringLiteral("未能读取本账套生效的切换日期，请稍后刷新重试");
}

TSwitchRule DayCompleteRule(const TSwitchSituation& s)
{
    int id = 0;
    if (!ChosenAccountSet(s, id))
        return Refused(QStringLiteral("未选择账套"));
    if (const std::optional<TSwitchRule> refused = GrantRefusal(s, id, GrantDayComplete, TSwitchAction::DayComplete))
        return *refused;
    if (!s.SwitchDateParamKnown)
        return Refused(SwitchDateUnknown());
    if (!s.SwitchDateParam.isEmpty())
        return Refused(SwitchInForce(s));
    return Offered();
}

// The switch date in force decides last: confirm needs none, undo the one of the chosen date.
TSwitchRule SwitchDateRule(TSwitchAction action, const TSwitchSituation& s)
{
    if (!s.SwitchDateParamKnown)
        return Refused(SwitchDateUnknown());
    if (action == TSwitchAction::Confirm) {
        if (!s.SwitchDateParam.isEmpty())
            return Refused(SwitchInForce(s));
        return Offered();
    }
    const QString dateText = vqDateToStr(s.SwitchDate);
    if (s.SwitchDateParam.isEmpty())
        return Refused(QStringLiteral("本账套没有生效的切换"));
    // Compared as text, so the parameter must have the very format that vqDateToStr gives; the
    // same day written differently is refused.
    if (s.SwitchDateParam != dateText)
        return Refused(QStringLiteral("生效的切换日期为 %1，不是所选的切换日期 %2").arg(s.SwitchDateParam, dateText));
    return Offered();
}

} // namespace

QString SwitchActText(TSwitchAction action)
{
    switch (action) {
    case TSwitchAction::Confirm: return QStringLiteral("qrqh");
    case TSwitchAction::Undo: return QStringLiteral("cxqh");
    case TSwitchAction::DayComplete: break;
    }
    return {};
}

QString SwitchActionCaption(TSwitchAction action)
{
    switch (action) {
    case TSwitchAction::DayComplete: return QStringLiteral("当日账务完成");
    case TSwitchAction::Confirm: return QStringLiteral("确认切换");
    case TSwitchAction::Undo: return QStringLiteral("撤销切换");
    }
    return {};
}

TSwitchRule RecordRule(const QString& act, const TSwitchSituation& s)
{
    const QString a = act.toLower();
    const bool confirm = a == QLatin1String("qrqh");
    const bool undo = a == QLatin1String("cxqh");
    const TSwitchAction action = confirm ? TSwitchAction::Confirm : TSwitchAction::Undo;
    const TSwitchRecordView& r = s.Record;

    int chosen = 0;
    if (!ChosenAccountSet(s, chosen))
        return Refused(QStringLiteral("未选择账套"));
    if (!s.ListReached)
        return Refused(QStringLiteral("没有切换记录列表"));
    if (s.MultiSelect)
        return Refused(QStringLiteral("多选模式下不能切换，请改为单选"));
    if (!s.ListHasRecords)
        return Refused(QStringLiteral("列表中没有切换记录"));
    if (!confirm && !undo)
        return Refused(QStringLiteral("不支持的操作“%1”").arg(act));
    if (!r.HasZtbh)
        return Refused(QStringLiteral("切换记录没有账套字段"));
    // The list may still show another account set's records (a reload that failed); their
    // rights and dates say nothing about the chosen one.
    if (r.Ztbh != chosen)
        return Refused(QStringLiteral("当前记录不是所选账套的记录"));
    const int bit = confirm ? GrantConfirm : GrantUndo;
    if (const std::optional<TSwitchRule> refused = GrantRefusal(s, r.Ztbh, bit, action))
        return *refused;
    if (!r.HasQhrq || Trunc(r.Qhrq) != Trunc(s.SwitchDate))
        return Refused(QStringLiteral("当前记录不是所选切换日期（%1）的记录").arg(vqDateToStr(s.SwitchDate)));
    if (!r.HasDrzwwc || r.Drzwwc != 1)
        return Refused(QStringLiteral("当前记录的当日账务尚未完成"));
    if (confirm && (!r.HasQhwc || r.Qhwc != 0))
        return Refused(QStringLiteral("当前记录已切换完成"));
    if (undo && (!r.HasQhwc || r.Qhwc != 1))
        return Refused(QStringLiteral("当前记录尚未切换完成"));
    return Offered();
}

TSwitchRule SwitchActionRule(TSwitchAction action, const TSwitchSituation& s)
{
    // Day complete looks at neither list nor record, so it can be offered while no node is
    // selected.
    if (action == TSwitchAction::DayComplete)
        return DayCompleteRule(s);
    const TSwitchRule record = RecordRule(SwitchActText(action), s);
    if (!record.Enabled)
        return record;
    return SwitchDateRule(action, s);
}
