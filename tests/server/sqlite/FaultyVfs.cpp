/*
 * Puts a layer between SQLite and the platform's VFS that can fail a chosen call or act out a
 * power cut. Installed() registers it as the default VFS, after which each file SQLite opens is a
 * ShimFile with the base's file behind it. Calls that can fail ask Intercept first and go on to
 * the base if it answers SQLITE_OK. For a power cut, writes and truncations first save the bytes
 * they replace, a sync drops what was saved for its file, and PowerLoss writes the rest back. Arm
 * starts a plan with fresh counters; PowerLoss has to come before Disarm, which forgets the saved
 * bytes.
 */
#include "FaultyVfs.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace faults {

namespace {

constexpr const char* ShimName = "vq_faulty";

sqlite3_vfs* Base()
{
    // Looked up once and kept. This must happen before the shim is registered: afterwards the
    // default would be the shim itself, and each forwarded call would come back to it.
    static sqlite3_vfs* base = [] {
        sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
        if (!found)
            throw std::runtime_error("no default SQLite VFS");
        return found;
    }();
    return base;
}

// A file of the shim: its own header and name, then the base VFS's file right behind it.
struct ShimFile {
    // Must stay the first member, because SQLite hands over a sqlite3_file pointer that is cast to
    // ShimFile.
    sqlite3_file header;
    const char* name;   // SQLite keeps it while the file is open; nullptr for temporary files
    // The base's file starts right after this struct, in the room that Shim() adds to szOsFile.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

const char* NameOf(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file)->name;
}

// Keeps the bytes a write or truncation is about to replace, while the power may be cut.
void KeepBeforeChange(sqlite3_file* file, sqlite3_int64 offset, sqlite3_int64 amount)
{
    FaultyVfs& vfs = FaultyVfs::Installed();
    // Files without a name are temporary and cannot be opened again by path, so there is nothing
    // to restore.
    if (!vfs.KeepsUnsyncedChanges() || !NameOf(file))
        return;
    sqlite3_file* real = reinterpret_cast<ShimFile*>(file)->Real();
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    // Only bytes inside the old size exist to be kept. Writing 100 bytes at 4050 into a file of
    // 4096 keeps 46; appending at 4096 keeps none, but is still recorded for the old size.
    const sqlite3_int64 kept = std::max<sqlite3_int64>(0, std::min(amount, size - offset));
    QByteArray old(static_cast<qsizetype>(kept), '\0');
    if (kept > 0)
        real->pMethods->xRead(real, old.data(), static_cast<int>(kept), offset);
    vfs.KeepOldBytes(NameOf(file), offset, old, size);
}

sqlite3_file* RealOf(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file)->Real();
}

// Closing keeps the saved bytes, as they belong to the path and not to the handle: a closed file
// can still lose unsynced changes.
int Close(sqlite3_file* file)
{
    // Methods are null if the base did not open the file; then there is nothing to close.
    sqlite3_file* real = RealOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    // A non-zero answer is the error code to return, and the base is not called at all. The other
    // intercepted calls work the same way.
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Read))
        return failed;
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Write))
        return failed;
    // Has to run before the write, which destroys the old bytes, and after the intercept, so that
    // a failed write records no change.
    KeepBeforeChange(file, offset, amount);
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Truncate))
        return failed;
    // The huge amount stands for "to the end of the file" and still fits the int that xRead takes.
    // Cutting 8192 bytes down to 4096 keeps the 4096 bytes from offset 4096.
    KeepBeforeChange(file, size, std::numeric_limits<int>::max());
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xTruncate(real, size);
}

int Sync(sqlite3_file* file, int flags)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Sync))
        return failed;
    sqlite3_file* real = RealOf(file);
    const int rc = real->pMethods->xSync(real, flags);
    // The saved bytes may go only once the base reports success; after a failed sync the changes
    // still count as lost in a power cut.
    if (rc == SQLITE_OK && NameOf(file))
        FaultyVfs::Installed().Synced(NameOf(file));
    return rc;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xFileSize(real, size);
}

int Lock(sqlite3_file* file, int level)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Lock))
        return failed;
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xLock(real, level);
}

// Passes straight through, so no plan can leave a lock behind by failing its release.
int Unlock(sqlite3_file* file, int level)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xUnlock(real, level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int FileControl(sqlite3_file* file, int op, void* argument)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xFileControl(real, op, argument);
}

int SectorSize(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xSectorSize(real);
}

int DeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::ShmMap))
        return failed;
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, memory);
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    // Unlocking never fails: SQLite does not check it, and a lock held forever is no fault of
    // the disk.
    if ((flags & SQLITE_SHM_LOCK) != 0)
        if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::ShmLock))
            return failed;
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xShmLock(real, offset, count, flags);
}

void ShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    real->pMethods->xShmBarrier(real);
}

int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xFetch(real, offset, amount, pointer);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->xUnfetch(real, offset, pointer);
}

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the shared-memory and fetch methods are there, so the base's files must offer them
// as well.
const sqlite3_io_methods ShimMethods = {
    3,      Close,         Read,      Write,      Truncate,   Sync,
    FileSize, Lock,        Unlock,    CheckReservedLock,      FileControl,
    SectorSize, DeviceCharacteristics, ShmMap,    ShmLock,    ShmBarrier,
    ShmUnmap, Fetch,       Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(file);
    sqlite3_file* real = shim->Real();
    // Cleared so that a base open that fails early leaves pMethods null, which the assignment
    // below relies on.
    std::memset(real, 0, static_cast<size_t>(Base()->szOsFile));
    // The pointer is stored without a copy.
    shim->name = name;
    const int rc = Base()->xOpen(Base(), name, real, flags, outFlags);
    // A file the base could not open has no methods, so SQLite will not close it.
    file->pMethods = real->pMethods ? &ShimMethods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    if (const int failed = FaultyVfs::Installed().Intercept(FaultPlan::Call::Delete))
        return failed;
    // Forgets the saved bytes, so that a power loss does not write them into a later file of the
    // same name. A deletion thus counts as lasting at once.
    FaultyVfs::Installed().Deleted(name);
    return Base()->xDelete(Base(), name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    // The base gets its own VFS object and not the shim, as its functions may use the data in it.
    return Base()->xAccess(Base(), name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return Base()->xFullPathname(Base(), name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name)
{
    return Base()->xDlOpen(Base(), name);
}

void DlError(sqlite3_vfs*, int size, char* message)
{
    Base()->xDlError(Base(), size, message);
}

void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return Base()->xDlSym(Base(), handle, symbol);
}

void DlClose(sqlite3_vfs*, void* handle)
{
    Base()->xDlClose(Base(), handle);
}

int Randomness(sqlite3_vfs*, int size, char* out)
{
    return Base()->xRandomness(Base(), size, out);
}

int Sleep(sqlite3_vfs*, int microseconds)
{
    return Base()->xSleep(Base(), microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now)
{
    return Base()->xCurrentTime(Base(), now);
}

int GetLastError(sqlite3_vfs*, int size, char* out)
{
    // The base may leave this method out; 0 is answered then.
    return Base()->xGetLastError ? Base()->xGetLastError(Base(), size, out) : 0;
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return Base()->xCurrentTimeInt64(Base(), now);
}

int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return Base()->xSetSystemCall(Base(), name, call);
}

sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name)
{
    return Base()->xGetSystemCall(Base(), name);
}

const char* NextSystemCall(sqlite3_vfs*, const char* name)
{
    return Base()->xNextSystemCall(Base(), name);
}

sqlite3_vfs* Shim()
{
    // Static, because SQLite keeps the pointer and links the object into its list of VFSs. The
    // second entry is the file size SQLite allocates: ShimFile plus the base's own file.
    static sqlite3_vfs shim = {
        3,
        static_cast<int>(sizeof(ShimFile)) + Base()->szOsFile,
        Base()->mxPathname,
        nullptr,
        ShimName,
        nullptr,
        Open,
        Delete,
        Access,
        FullPathname,
        DlOpen,
        DlError,
        DlSym,
        DlClose,
        Randomness,
        Sleep,
        CurrentTime,
        GetLastError,
        CurrentTimeInt64,
        SetSystemCall,
        GetSystemCall,
        NextSystemCall,
    };
    return &shim;
}

} // namespace

// The first call installs the shim, and connections opened later without a VFS name go through it.
// The object is not destroyed, since the file methods reach for it as long as SQLite runs.
FaultyVfs& FaultyVfs::Installed()
{
    static FaultyVfs* installed = [] {
        // Fetches the real default before the next line replaces it.
        Base();
        if (sqlite3_vfs_register(Shim(), 1) != SQLITE_OK)
            throw std::runtime_error("the faulty VFS does not register");
        return new FaultyVfs();
    }();
    return *installed;
}

const char* FaultyVfs::BaseName()
{
    return Base()->zName;
}

void FaultyVfs::Arm(const FaultPlan& plan)
{
    // Everything is reset with the plan, so failAt counts calls from this moment on.
    FPlan = plan;
    FCount = 0;
    FFired = false;
    FFailures = 0;
    FCut = false;
    FUnsynced.clear();
    FArmed = true;
}

void FaultyVfs::Disarm()
{
    // FFired and FFailures are left as they are, so a test can still ask afterwards what happened.
    FArmed = false;
    FCut = false;
    FUnsynced.clear();
}

void FaultyVfs::KeepOldBytes(const char* path, sqlite3_int64 offset, QByteArrayView oldBytes, sqlite3_int64 sizeBefore)
{
    // The size is taken at the first change since the last sync, and later changes add only their
    // bytes. A file that grows from 4096 in several writes therefore goes back to 4096.
    const auto [entry, first] = FUnsynced.try_emplace(path);
    if (first)
        entry->second.sizeBefore = sizeBefore;
    entry->second.oldBytes.emplace_back(offset, oldBytes.toByteArray());
}

void FaultyVfs::Synced(const char* path)
{
    FUnsynced.erase(path);
}

void FaultyVfs::Deleted(const char* path)
{
    if (path)
        FUnsynced.erase(path);
}

// Works on the files with plain system calls, so the armed plan cannot disturb the restoring.
void FaultyVfs::PowerLoss()
{
    for (const auto& [path, unsynced] : FUnsynced) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;   // deleted before the cut
        // Newest first, so that each region gets back what it held at the last sync.
        for (auto it = unsynced.oldBytes.rbegin(); it != unsynced.oldBytes.rend(); ++it)
            if (!it->second.isEmpty() && ::pwrite(fd, it->second.constData(), static_cast<size_t>(it->second.size()), it->first) < 0)
                throw std::runtime_error("the power loss cannot restore " + path);
        // Cuts off what was appended since the last sync. It follows the writes, which may have
        // lengthened a truncated file again.
        if (::ftruncate(fd, unsynced.sizeBefore) != 0 || ::fsync(fd) != 0)
            throw std::runtime_error("the power loss cannot restore " + path);
        ::close(fd);
    }
    Disarm();
}

// Decides the fate of one call. After a power cut, locks answer SQLITE_OK without being taken, so
// that SQLite goes on to the disk calls, which fail.
int FaultyVfs::Intercept(FaultPlan::Call call)
{
    if (!FArmed)
        return SQLITE_OK;
    if (FPlan.call == FaultPlan::Call::PowerCut) {
        // Writes and syncs count towards the cut; after it no call reaches the disk.
        if (FCut)
            return call == FaultPlan::Call::Lock || call == FaultPlan::Call::ShmLock ? SQLITE_OK : FPlan.errorCode;
        if (call != FaultPlan::Call::Write && call != FaultPlan::Call::Sync)
            return SQLITE_OK;
        // With failAt 3, two writes or syncs pass and the third one fails and starts the cut.
        if (++FCount < FPlan.failAt)
            return SQLITE_OK;
        FCut = true;
        FFired = true;
        // Counts the cutting call alone; the calls refused after it are not added.
        ++FFailures;
        return FPlan.errorCode;
    }
    if (call != FPlan.call)
        return SQLITE_OK;
    ++FCount;
    // With failAt 2, the second matching call fails and the third passes again, unless the plan is
    // persistent; then all from the second on fail.
    if (FCount == FPlan.failAt || (FPlan.persistent && FCount > FPlan.failAt)) {
        FFired = true;
        ++FFailures;
        return FPlan.errorCode;
    }
    return SQLITE_OK;
}

} // namespace faults
