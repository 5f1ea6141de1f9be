#pragma once
// vqMsgBox: the host's message box (flags and answers of the Windows message box; flags 0,
// 16, 0x30 and 0x121 are the ones in use; answer 1 is OK).
#include "HostLibExport.h"

#include <QString>

// Shows TEXT under CAPTION through the platform's message-box service (replaceable in tests)
// and answers the chosen button.
VQ_HOSTLIB_EXPORT int vqMsgBox(const QString& text, const QString& caption, int flags);
