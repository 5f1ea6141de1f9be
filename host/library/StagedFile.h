#pragma once
// TStagedFile: writes a file under a temporary name beside its target and moves it into place
// only when it is complete, so that a failed write leaves neither a half-written file nor a
// damaged earlier version.
#include "HostLibExport.h"

#include "Exception.h"

#include <QString>

// Raised when a file cannot be written; the message names the file and the reason.
class VQ_HOSTLIB_EXPORT EFileWriteError : public Exception {
public:
    using Exception::Exception;
};

class VQ_HOSTLIB_EXPORT TStagedFile {
public:
    // Prepares writing TARGETPATH: checks that its folder exists and that the target, when
    // present, is a regular file, then creates an empty temporary file in that folder.
    // Throws EFileWriteError when any of this fails.
    explicit TStagedFile(const QString& targetPath);
    // Removes the temporary file unless Commit succeeded.
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    const QString& TargetPath() const { return FTargetPath; }
    // The temporary file to write to.
    const QString& TempPath() const { return FTempPath; }

    // Moves the temporary file over the target in one step. Throws EFileWriteError (and
    // removes the temporary file) when that fails.
    void Commit();

    // The error for TARGETPATH with REASON, as the user reads it.
    static EFileWriteError Error(const QString& targetPath, const QString& reason);
    // The reason for the system error number ERRNUM (full disk, no permission, ...).
    static QString ReasonOfErrno(int errnum);

private:
    QString FTargetPath;
    QString FTempPath;
    bool FCommitted = false;
};
