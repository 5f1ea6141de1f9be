// An SQLite VFS that hands every call to the platform's default VFS, except that, once armed,
// it fails the Nth write or sync of any file, the way SQLite's own I/O-error tests do: only
// that one (a passing fault) or that one and every one after it (a fault that stays, as a full
// disk does). Registered as the process's default VFS, so the server opens its files through
// it without knowing.
#pragma once

#include <sqlite3.h>

namespace faults {

// Which calls count, and what the failing one answers.
struct FaultPlan {
    enum class Call { Write, Sync };
    Call call = Call::Write;
    int failAt = 1;              // the first counted call to fail, from 1
    bool persistent = false;     // every counted call after it fails too
    int errorCode = SQLITE_IOERR_WRITE;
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

    // Called by the shim's file methods: the answer to give instead of the real call, or
    // SQLITE_OK to make the real call.
    int Intercept(FaultPlan::Call call);

private:
    FaultyVfs() = default;

    bool FArmed = false;
    FaultPlan FPlan;
    int FCount = 0;
    bool FFired = false;
    int FFailures = 0;
};

} // namespace faults
