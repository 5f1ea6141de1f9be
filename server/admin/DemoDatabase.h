#pragma once
// The demonstration data the reference server is seeded with on first run: users with
// different grants, three account sets (one whose 2019-12-01 runs the whole switch, one that
// shows every refusal of the confirm checks and the question, one with a switch in force
// that shows the refusals of undo), and parameters stored enciphered under modes 1 and 2.
#include "BusinessServer.h"
#include "StorageLocation.h"

#include <QString>

namespace vqserver::Demo {

// Users (ids) and their grant bits: 1 day complete, 2 confirm, 4 undo.
constexpr int AdminUser = 1;       // 系统管理员: 7 on account sets 12, 13, 14
constexpr int ClerkUser = 2;       // 张会计: 1 on 12 and 13
constexpr int ReviewerUser = 3;    // 李复核: 5 on 12, 13, 14 (day complete and undo, never confirm)
constexpr int ViewerUser = 4;      // 王查询: 0 on 12 and 13 (sees them, may do nothing)

// Account sets.
constexpr int SwitchAccountSet = 12;     // 稳健增利一号基金: 2019-12-01 passes every check
constexpr int RefusalAccountSet = 13;    // 成长精选二号基金: confirm refusals, question on 2019-12-02
constexpr int SwitchedAccountSet = 14;   // 专户理财三号资产管理计划: switch of 2019-12-01 in force

// The switch day of the demonstration, 2019-12-01, as an OLE day number.
constexpr int SwitchDay = 43800;

// Parameters the demonstration keeps enciphered.
inline QString ModeOneParam() { return QStringLiteral("TGH_ZH"); }    // custodian account, mode 1
inline QString ModeTwoParam() { return QStringLiteral("ZJJK_ZH"); }   // fund interface account, mode 2

struct SeedResult {
    bool seeded = false;       // false when the database already held account sets
    QString createdKeyFile;    // the mode-2 key file written now, empty when the key existed
};

// Seeds the server's database when it holds no account set yet, and fixes its database
// date at 2019-12-01 09:30 so that the account date lands on the switch day. Makes the
// mode-2 key file (a random key, mode 0600) when no key is set. Throws std::runtime_error
// when the key setting is unusable, and DatabaseError when the database fails.
SeedResult SeedIfEmpty(BusinessServer& server);
// Opens (creating when missing) the database file and fills it when it holds no account set.
SeedResult CreateDemoDatabase(const QString& path);
// For the host's own default database: makes it with the demonstration data when the path is
// missing or holds an empty file; a database that exists already is left as it is.
SeedResult CreateDemoDatabaseIfNew(const QString& path);
// The same as CreateDemoDatabase on a database of either engine.
SeedResult CreateDemoDatabase(const StorageLocation& location);

} // namespace vqserver::Demo
