#pragma once
// Where the installation keeps the key text of parameter decryption mode 2: the environment
// variable VQ_PARAM_KEY, else the key file named by VQ_PARAM_KEY_FILE, else
// $XDG_CONFIG_HOME/vqQuorvantelix/param.key (~/.config/... when XDG_CONFIG_HOME is unset).
// The key is never built into the program, and nothing here logs or shows it.
#include "vqServicesGlobal.h"

#include <QByteArray>
#include <QString>

// A key text read from the setting, or an empty key and a one-line reason.
struct KeySettingResult {
    QByteArray key;
    QString error;
};

// Reads the mode-2 key text from the setting. An empty key text counts as missing.
VQ_SERVICES_EXPORT KeySettingResult ReadMode2Key();

// Reads a key file: a regular file that only its owner may read or write; its text without
// the trailing line break is the key. Files that others can read are refused.
VQ_SERVICES_EXPORT KeySettingResult ReadKeyFile(const QString& path);

// The key file used when no environment variable names the key or its file.
VQ_SERVICES_EXPORT QString DefaultKeyFilePath();
