// An SQLite VFS that hands every call to the platform's default VFS, except that, once armed,
// it fails the Nth call of one kind (write, sync, read, lock, shared-memory map or lock) of any
// file, the way SQLite's own I/O-error tests do: only that one (a passing fault) or that one
// and every one after it (a fault that stays, as a full disk does).
//
// It also cuts the power: at the Nth write or sync the disk goes away (that call and every
// later write, sync, truncation, read and deletion fail), and PowerLoss() then drops from each
// file every write and truncation it was not synced after, as a disk that lost its cache does.
// Registered as the process's default VFS, so the server opens its files through it without
// knowing.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace faults {

// Which calls count, and what the failing one answers.
struct FaultPlan {
    enum class Call { Write, Sync, Read, Lock, ShmMap, ShmLock, PowerCut,
                      Truncate, Delete };   // the last two only stop at a power cut
    Call call = Call::Write;
    int failAt = 1;              // the first counted call to fail, from 1
    bool persistent = false;     // every counted call after it fails too
    int errorCode = SQLITE_IOERR_WRITE;   // PowerCut: what the calls after the cut answer
};

class FaultyVfs {
public:
    // The shim, registered as the default VFS on first use.
    static FaultyVfs& Installed();
    // The VFS the shim wraps; open with it to read a file without faults.
    static const char* BaseName();

    // Starts counting from zero under `plan`.
    void Arm(const FaultPlan& plan);
    // Stops failing and counting.
    void Disarm();
    // Whether a call was failed since the last Arm.
    bool Fired() const { return FFired; }
    // The calls that failed since the last Arm.
    int Failures() const { return FFailures; }

    // After a plan of Call::PowerCut: drops every write and truncation that no sync of its
    // file followed, on the files as the platform holds them (the server's connection closed
    // first), and disarms.
    void PowerLoss();

    // Called by the shim's file methods: the answer to give instead of the real call, or
    // SQLITE_OK to make the real call.
    int Intercept(FaultPlan::Call call);
    // Whether the writes and truncations of files are being kept so that PowerLoss can drop them.
    bool KeepsUnsyncedChanges() const { return FArmed && FPlan.call == FaultPlan::Call::PowerCut; }
    // What the shim's file methods report of a file's changes while KeepsUnsyncedChanges: the
    // bytes `offset` to `offset + size` held before they were written or cut off, and the file's
    // size before its first change since its last sync.
    void KeepOldBytes(const char* path, sqlite3_int64 offset, QByteArrayView oldBytes, sqlite3_int64 sizeBefore);
    void Synced(const char* path);
    // A file deleted before the cut: its unsynced changes went with it.
    void Deleted(const char* path);

private:
    FaultyVfs() = default;

    struct Unsynced {
        sqlite3_int64 sizeBefore = 0;
        std::vector<std::pair<sqlite3_int64, QByteArray>> oldBytes;   // in the order written
    };
    std::map<std::string, Unsynced> FUnsynced;
    bool FCut = false;

    bool FArmed = false;
    FaultPlan FPlan;
    int FCount = 0;
    bool FFired = false;
    int FFailures = 0;
};

} // namespace faults
