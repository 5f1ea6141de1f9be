#pragma once
// Where the installation keeps the key text of parameter encryption mode 2: the environment
// variable VQ_PARAM_KEY, else the key file named by VQ_PARAM_KEY_FILE, else
// $XDG_CONFIG_HOME/vqQuorvantelix/param.key (~/.config/... when XDG_CONFIG_HOME is unset or
// relative). Trailing line breaks are no part of the key, in the variable as in the file; an
// empty key counts as none. The key is never built into the program, and nothing here logs
// or shows it.
#include "SecretFile.h"

#include <QByteArray>
#include <QString>

// A key text, or an empty key and a one-line reason that names where it was looked for.
struct ParamKey {
    QByteArray key;
    QString error;
    bool Ok() const { return !key.isEmpty(); }
};

// The key as the setting gives it now.
ParamKey ReadParamKey();

// Reads a key file: a regular file owned by the user running the program that only its owner
// may read or write (or, where the place shares with a service group, a file of root's that
// its group may also read); its text without trailing line breaks is the key.
ParamKey ReadParamKeyFile(const QString& path);

// The key file the setting names when VQ_PARAM_KEY holds no key.
QString ParamKeyFilePath();

// The key text of a setting's raw text: without its trailing line breaks.
QByteArray ParamKeyText(QByteArray raw);

// Where a program keeps the key when no variable names it. A user's program (the module, the
// host) keeps it in the user's configuration, owner-only; the server's programs keep the
// installation's key in one file of the server's configuration that root may give to the
// service's group.
struct ParamKeyPlace {
    QString defaultFile;                          // empty: the user's configuration
    SecretSharing sharing = SecretSharing::OwnerOnly;
};
void SetParamKeyPlace(const ParamKeyPlace& place);
const ParamKeyPlace& CurrentParamKeyPlace();
