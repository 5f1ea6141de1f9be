#pragma once
// The switch records: one per account set and switch date, created by day's accounting
// complete and changed by confirm and undo.
#include "Storage.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

struct SwitchRecord {
    int64_t id = 0;
    int64_t accountSetId = 0;
    int64_t day = 0;             // d_qhrq, a whole OLE day number
    bool dayComplete = false;    // l_drzwwc
    bool vouchersDone = false;   // l_lccpqhpzwc
    bool switched = false;       // l_qhwc
    bool undone = false;         // l_cxwc
    QString maker;               // VC_MAKER, the id of the user who changed it last
    double changedAt = 0;        // d_sjc
};

class SwitchRecords {
public:
    explicit SwitchRecords(Storage& db) : FDb(db) {}

    std::optional<SwitchRecord> Find(int64_t accountSetId, int64_t day);
    // Creates the record of the day, or marks the existing one, as day complete.
    void MarkDayComplete(int64_t accountSetId, int64_t day, bool vouchersDone, const QString& maker, double now);
    void MarkSwitched(int64_t recordId, const QString& maker, double now);
    void MarkUndone(int64_t recordId, const QString& maker, double now);

private:
    Storage& FDb;
};

} // namespace vqserver
