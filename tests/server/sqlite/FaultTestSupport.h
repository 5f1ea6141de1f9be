// Shared set-up of the fault tests: the seeded demonstration database at the stages the
// switch steps start from, copies of it, and what a database holds, read without faults.
#pragma once

#include <QByteArray>
#include <QString>

namespace faulttest {

constexpr int SwitchAccountSet = 12;   // the demonstration's account set whose switch day passes
constexpr int SwitchDay = 43800;       // 2019-12-01

// "<Param l_ztbh="12" d_rq="43800"/>".
QString SwitchRequest(int accountSetId, int day);

// The states a step starts from: seeded; then with the switch day complete; then switched.
enum class Stage { Seeded, DayComplete, Switched };
// The database of a stage, made once per process (without faults) and never changed after.
QString StageDatabase(Stage stage);

// Copies the database file `from` to `to`, leaving no journal of an earlier `to` behind.
void CopyDatabase(const QString& from, const QString& to);

// Every row of every table (the time stamps left out, as the clock sets
// them), read through the platform's VFS: equal texts mean equal contents.
QString Digest(const QString& path);
// PRAGMA integrity_check, read through the platform's VFS ("ok" when sound).
QString IntegrityCheck(const QString& path);

// Gives the mode-2 parameter key setting a test key for the life of the object.
class ParamKeyScope {
public:
    ParamKeyScope();
    ~ParamKeyScope();
    ParamKeyScope(const ParamKeyScope&) = delete;
    ParamKeyScope& operator=(const ParamKeyScope&) = delete;

private:
    QByteArray FSavedKey;
    QByteArray FSavedKeyFile;
};

} // namespace faulttest
