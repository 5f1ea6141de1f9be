#pragma once
// Who may see and do what: users, account sets, grant bits, the dictionaries built from them,
// and the database date (the clock, or a fixed date kept in the settings for demonstrations).
#include "Storage.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

// Grant bits of the switch steps.
namespace GrantBit {
constexpr int DayComplete = 1;
constexpr int Confirm = 2;
constexpr int Undo = 4;
} // namespace GrantBit

// Kinds of account set, for the dictionaries "基金账套" and "管理账套".
enum class AccountSetKind { Fund = 1, Management = 2 };

// One entry of a dictionary: its code and the caption shown for it.
struct DirectoryItem {
    QString code;
    QString caption;
};

struct AccountSet {
    int64_t id = 0;
    QString name;
    AccountSetKind kind = AccountSetKind::Fund;
};

class Directory {
public:
    explicit Directory(Storage& db) : FDb(db) {}

    std::optional<QString> UserName(int64_t userId);
    std::optional<AccountSet> FindAccountSet(int64_t accountSetId);
    // The user's grant bits for the account set; nullopt when the user may not see it.
    std::optional<int> Grant(int64_t userId, int64_t accountSetId);
    // "用户列表", "用户账套", "基金账套" or "管理账套" as the user sees it; empty for other names.
    QList<DirectoryItem> Dictionary(const QString& name, int64_t userId);

    // The fixed database date when one is set, else the clock; an OLE day number.
    double DatabaseDate();
    std::optional<double> FixedDatabaseDate();
    // Fixes the database date, or (nullopt) goes back to the clock. The caller holds a write
    // transaction.
    void SetFixedDatabaseDate(std::optional<double> dayNumber);

    // The switch steps' gate: the account set exists, the user sees it and holds `bit`.
    // Refuses with NotFound or NoRight; answers the account set.
    AccountSet RequireGrant(int64_t userId, int64_t accountSetId, int bit, const QString& stepName);
    // The same without a grant bit: the user may see the account set.
    AccountSet RequireVisible(int64_t userId, int64_t accountSetId);

private:
    QList<DirectoryItem> AccountSetItems(int64_t userId, std::optional<AccountSetKind> kind);
    QList<DirectoryItem> UserItems();

    Storage& FDb;
};

} // namespace vqserver
