#pragma once
// Qt's own texts (message-box buttons, print, preview and file dialogs) in the module's
// language, simplified Chinese.
#include "HostLibExport.h"

#include <QString>

// Installs Qt's simplified-Chinese translation on the application, once; answers whether it
// is installed. Qt's texts stay English when the translation is not on the machine; WHERE
// (may be nullptr) then receives the folder that was searched.
VQ_HOSTLIB_EXPORT bool InstallQtChineseTranslation(QString* where = nullptr);
