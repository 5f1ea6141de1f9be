#pragma once
// The server's reader of the mode-2 parameter key: the environment variable VQ_PARAM_KEY
// (the key text), else the file named by VQ_PARAM_KEY_FILE, else
// $XDG_CONFIG_HOME/vqQuorvantelix/param.key (~/.config/... when unset). A key file must be
// a regular file that only its owner may read or write. The key is never logged or shown.
#include <QByteArray>
#include <QString>

namespace vqserver {

// A key text, or an empty key and a one-line reason that names where it was looked for.
struct ParamKey {
    QByteArray key;
    QString error;
    bool Ok() const { return !key.isEmpty(); }
};

// The key as the setting gives it now.
ParamKey ReadParamKey();
// The file the setting names when VQ_PARAM_KEY is not set.
QString ParamKeyFilePath();
ParamKey ReadParamKeyFile(const QString& path);

// For a fresh installation: the key setting when one exists; otherwise a new random
// 16-character key written to ParamKeyFilePath() with mode 0600 (its folder made 0700).
struct EnsuredParamKey {
    ParamKey key;
    QString createdFile;   // the key file written now, empty when the key already existed
};
EnsuredParamKey EnsureParamKey();

// 16 random characters of A-Z, a-z and 0-9 from OpenSSL's generator.
QByteArray GenerateParamKey();

} // namespace vqserver
