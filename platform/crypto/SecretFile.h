#pragma once
// Files that hold a secret (a key, what says where a password is): read only when nobody but
// their owner, or the service group root gave them to, may read them, and nobody else may
// change them.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Who besides the user running the program may read a secret file.
enum class SecretSharing {
    // Nobody: the user's own file, as ssh takes private keys (mode 0600 or less).
    OwnerOnly,
    // Also the members of its group when root owns it: a service's key that root gave to the
    // service's group (mode 0640 root:SERVICE). Its group may never write it.
    ServiceGroup,
};

enum class SecretFileFault {
    None,
    Missing,
    Unreadable,      // cannot be opened or read (systemError says why)
    NotRegularFile,
    OtherOwner,      // belongs to neither the user running the program nor root
    OpenToOthers,    // others than the owner (and a service group) may read or write it
    TooLarge,
};

struct SecretFile {
    QByteArray content;
    SecretFileFault fault = SecretFileFault::None;
    int systemError = 0;
    uid_t owner = 0;
    mode_t mode = 0;     // the permission bits (0777) of the file opened
    bool Ok() const { return fault == SecretFileFault::None; }
};

// Opens `path` and checks what it opened, so that the file checked is the file read, then
// reads at most `maxSize` bytes of it.
SecretFile ReadSecretFile(const QString& path, SecretSharing sharing, qint64 maxSize);

// The one-line reason, in English, why `file` read from `path` as `what` ("the TLS key") may
// not be used, with the command that mends it; empty when it may be used.
QString SecretFileRefusal(const SecretFile& file, const QString& path, const QString& what, SecretSharing sharing);
