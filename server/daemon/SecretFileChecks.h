#pragma once
// What vqserverd checks before it serves: every file it takes a secret from, or that says where
// the database password is, is open to nobody but its owner and the service's group.
#include "DaemonSettings.h"

#include <QString>

#include <string>

namespace vqserverd {

// The TLS private key (PEM) of `settings`, read from a file that passed the checks; empty with
// `error` naming the file otherwise.
std::string ReadTlsKey(const DaemonSettings& settings, QString& error);

// The config files when the PostgreSQL connection names its password file, that password file
// (the connection's passfile, else PGPASSFILE) when it exists, which libpq and so the service
// take only when it is the service user's own with mode 0600, and the parameter key file
// unless VQ_PARAM_KEY holds the key. Empty when all may be used, else why not, naming the
// file. `warning` says when there is no parameter key at all: the service runs, and mode-2
// parameters are refused until the key is there.
QString RefusedSecretFile(const DaemonSettings& settings, QString& warning);

} // namespace vqserverd
