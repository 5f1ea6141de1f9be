#pragma once
// The parameter key of a fresh installation: made once, where the key setting
// (ParamKeySetting.h) will find it.
#include "ParamKeySetting.h"

#include <QByteArray>
#include <QString>

namespace vqserver {

// The key setting when one exists; otherwise a new random 16-character key written to
// ParamKeyFilePath() with mode 0600, each folder made for it 0700. Where the place shares
// with a service group and root writes the key into a folder of root's that root gave to a
// group (the server's configuration folder, root:vqserverd), the key gets that group and
// mode 0640, so that the service may read it.
struct EnsuredParamKey {
    ParamKey key;
    QString createdFile;   // the key file written now, empty when the key already existed
};
EnsuredParamKey EnsureParamKey();

// The server's programs (vqserverd, vqserver) keep the installation's key in the server's
// configuration (SYSCONFDIR/vqserverd/param.key) when no variable names it, a file root may
// give to the service's group (0640 root:vqserverd).
QString ServerParamKeyFile();
void UseServerParamKeyPlace(const QString& defaultFile = ServerParamKeyFile());
// Back to the user's own key (the place every program starts with).
void UseUserParamKeyPlace();

// Whether this program's key setting gives a usable key: empty when VQ_PARAM_KEY holds one or
// its key file may be used, else the reason naming the file. When no key file is there at all
// the reason is empty too, and `missingFile` names where it was looked for.
QString CheckParamKeySetting(QString& missingFile);

// 16 random characters of A-Z, a-z and 0-9 from OpenSSL's generator.
QByteArray GenerateParamKey();

} // namespace vqserver
