#pragma once
// The parameter key of a fresh installation: made once, where the key setting
// (ParamKeySetting.h) will find it.
#include "ParamKeySetting.h"

#include <QByteArray>
#include <QString>

namespace vqserver {

// The key setting when one exists; otherwise a new random 16-character key written to
// ParamKeyFilePath() with mode 0600, each folder made for it 0700.
struct EnsuredParamKey {
    ParamKey key;
    QString createdFile;   // the key file written now, empty when the key already existed
};
EnsuredParamKey EnsureParamKey();

// 16 random characters of A-Z, a-z and 0-9 from OpenSSL's generator.
QByteArray GenerateParamKey();

} // namespace vqserver
