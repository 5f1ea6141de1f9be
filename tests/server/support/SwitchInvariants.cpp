/*
 * Reads the switch records, the switch date in force and the VAT ledger, and returns a text about
 * the first rule they break, or an empty text. Records are judged one by one first, because the
 * later steps dereference flags that this pass has shown to be present. The switched ones are then
 * grouped by account set and compared with the parameter and the ledger. The integrity check adds
 * the audit trail's replay and chain, all in one read transaction.
 */
#include "SwitchInvariants.h"

#include "AccountParams.h"
#include "AuditTrail.h"
#include "BusinessServer.h"
#include "OpenStorage.h"
#include "ServerDates.h"
#include "Statement.h"
#include "Storage.h"

#include <map>
#include <optional>
#include <vector>

namespace servertest {

namespace {

using vqserver::Statement;
using vqserver::Storage;

struct Record {
    int64_t id = 0;
    int64_t accountSet = 0;
    int64_t day = 0;
    // Optional, so that a flag without a value is reported as broken and not taken for 0.
    std::optional<int64_t> dayComplete, vouchersDone, switched, undone;
};

std::string Where(const Record& record)
{
    return "account set " + std::to_string(record.accountSet) + ", record " + std::to_string(record.id) + ": ";
}

std::vector<Record> Records(Storage& db)
{
    std::vector<Record> records;
    Statement& query =
        db.Prepare("SELECT l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc FROM switch_records ORDER BY l_id");
    // The column numbers follow the SELECT list and the braces follow the order of Record's
    // fields, so a change to one needs the others changed too.
    while (query.Step())
        records.push_back({query.Int64(0), query.Int64(1), query.ExactInt64(2).value_or(0), query.ExactInt64(3),
                           query.ExactInt64(4), query.ExactInt64(5), query.ExactInt64(6)});
    return records;
}

std::string BrokenRecord(const Record& record)
{
    for (const std::optional<int64_t>& flag : {record.dayComplete, record.vouchersDone, record.switched, record.undone})
        if (!flag || (*flag != 0 && *flag != 1))
            return Where(record) + "a flag is neither 0 nor 1";
    // The loop above has returned for an empty flag, so these dereferences are valid. Flags 1, 0,
    // 1, 0 break the rule because the vouchers are not done; 1, 1, 0, 1 pass because the record is
    // not switched.
    if (*record.switched == 1 && (*record.dayComplete != 1 || *record.vouchersDone != 1 || *record.undone != 0))
        return Where(record) + "switched but not day complete, vouchers not done, or undone";
    return {};
}

std::string BrokenAccountSet(Storage& db, int64_t accountSet, const std::vector<const Record*>& switched)
{
    const std::string where = "account set " + std::to_string(accountSet) + ": ";
    if (switched.size() > 1)
        return where + "more than one switched record";
    const QString inForce = vqserver::AccountParams(db).PlainValue(accountSet, vqserver::SwitchDateParam());
    // Without a switched record the date must be empty as well; there is then no day whose ledger
    // could be checked.
    if (switched.empty())
        return inForce.isEmpty() ? std::string() : where + "a switch date in force without a switched record";
    const Record& record = *switched.front();
    if (inForce != vqserver::OleDate::DayText(record.day))
        return where + "the switch date in force \"" + inForce.toStdString() + "\" is not the switched record's date";
    // Counts the exceptions, so a switch day without ledger records passes.
    const int64_t unmarked = db.Prepare("SELECT COUNT(*) FROM vat_ledger WHERE l_ztbh = ?1 AND d_rq = ?2 AND l_xfl <> 1")
                                 .Bind(1, accountSet)
                                 .Bind(2, record.day)
                                 .ScalarInt64()
                                 .value_or(0);
    if (unmarked != 0)
        return where + "VAT ledger records of the switch day not carried into the new classification";
    return {};
}

} // namespace

std::string BrokenSwitchInvariant(Storage& db)
{
    const std::vector<Record> records = Records(db);
    // The pointers lead into records, which is const and outlives the map, so they stay valid.
    std::map<int64_t, std::vector<const Record*>> switchedByAccountSet;
    for (const Record& record : records) {
        const std::string broken = BrokenRecord(record);
        if (!broken.empty())
            return broken;
        if (*record.switched == 1)
            switchedByAccountSet[record.accountSet].push_back(&record);
    }
    Statement& accountSets = db.Prepare("SELECT l_ztbh FROM account_sets ORDER BY l_ztbh");
    std::vector<int64_t> ids;
    while (accountSets.Step())
        ids.push_back(accountSets.Int64(0));
    accountSets.Reset();
    // Runs over all listed account sets, not just the map's keys: for a set without a switched
    // record operator[] gives an empty list, and a stray date in force is still found.
    for (const int64_t id : ids) {
        const std::string broken = BrokenAccountSet(db, id, switchedByAccountSet[id]);
        if (!broken.empty())
            return broken;
    }
    return {};
}

std::string BrokenIntegrity(const vqserver::StorageLocation& location)
{
    vqserver::BusinessServer server(vqserver::OpenStorage(location));
    std::string broken;
    // One transaction gives the three checks the same state; otherwise another connection's commit
    // could fall between them and look like a mismatch. A later finding does not replace an
    // earlier one.
    server.InReadTransaction([&] {
        broken = BrokenSwitchInvariant(server.Database());
        const QStringList mismatches = vqserver::AuditTrail(server.Database()).ReplayMismatches();
        if (broken.empty() && !mismatches.isEmpty())
            broken = mismatches.join(u'\n').toStdString();
        const vqserver::ChainCheck chain = vqserver::AuditTrail(server.Database()).CheckChain();
        if (broken.empty() && !chain.holds)
            broken = vqserver::ChainCheckText(chain).toStdString();
    });
    return broken;
}

} // namespace servertest
