/*
 * Reads and writes the state of a switch as 0/1 flags in one row per account set and day.
 * MarkDayComplete works by that key and can create the row; MarkSwitched and MarkUndone work by
 * row id, which a caller gets from Find first. Each write also replaces the maker and the time of
 * change, so only the latest change is kept.
 */
#include "SwitchRecords.h"

#include "Statement.h"

namespace vqserver {

std::optional<SwitchRecord> SwitchRecords::Find(int64_t accountSetId, int64_t day)
{
    // The column order here fixes the indexes 0 to 6 read below, so a column added in the middle
    // shifts them.
    Statement& query = FDb.Prepare(
        "SELECT l_id, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
        "WHERE l_ztbh = ?1 AND d_qhrq = ?2");
    query.Bind(1, accountSetId).Bind(2, day);
    if (!query.Step())
        return std::nullopt;
    SwitchRecord record;
    record.id = query.Int64(0);
    record.accountSetId = accountSetId;
    record.day = day;
    record.dayComplete = query.Int(1) != 0;
    record.vouchersDone = query.Int(2) != 0;
    record.switched = query.Int(3) != 0;
    record.undone = query.Int(4) != 0;
    record.maker = query.Text(5);
    // A row without a time of change gives 0.
    record.changedAt = query.IsNull(6) ? 0 : query.Double(6);
    query.Reset();
    return record;
}

void SwitchRecords::MarkDayComplete(int64_t accountSetId, int64_t day, bool vouchersDone, const QString& maker,
                                    double now)
{
    // The upsert relies on a unique key over l_ztbh and d_qhrq. For an existing row, l_qhwc and
    // l_cxwc are not named and keep their values, while the voucher flag is overwritten and can go
    // back from 1 to 0.
    FDb.Prepare("INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, vc_maker, d_sjc) "
                "VALUES (?1, ?2, 1, ?3, ?4, ?5) ON CONFLICT(l_ztbh, d_qhrq) DO UPDATE SET l_drzwwc = 1, "
                "l_lccpqhpzwc = excluded.l_lccpqhpzwc, vc_maker = excluded.vc_maker, d_sjc = excluded.d_sjc")
        .Bind(1, accountSetId)
        .Bind(2, day)
        .Bind(3, vouchersDone ? 1 : 0)
        .Bind(4, maker)
        .Bind(5, now)
        .Run();
}

void SwitchRecords::MarkSwitched(int64_t recordId, const QString& maker, double now)
{
    // The voucher flag is set too: confirming requires that no old balance is left, so it holds
    // even if day complete stored 0 earlier.
    FDb.Prepare("UPDATE switch_records SET l_qhwc = 1, l_cxwc = 0, l_lccpqhpzwc = 1, vc_maker = ?2, d_sjc = ?3 "
                "WHERE l_id = ?1")
        .Bind(1, recordId)
        .Bind(2, maker)
        .Bind(3, now)
        .Run();
}

void SwitchRecords::MarkUndone(int64_t recordId, const QString& maker, double now)
{
    // l_drzwwc stays 1, so the same day can be confirmed again without a new day complete.
    FDb.Prepare("UPDATE switch_records SET l_qhwc = 0, l_cxwc = 1, vc_maker = ?2, d_sjc = ?3 WHERE l_id = ?1")
        .Bind(1, recordId)
        .Bind(2, maker)
        .Bind(3, now)
        .Run();
}

} // namespace vqserver
