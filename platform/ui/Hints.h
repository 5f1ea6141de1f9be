// Hints of the form "short|long": the short part is the tool tip, the long part the
// status-bar text.
#pragma once

#include "UiExport.h"

#include <QString>

// The text before the first "|" (the whole hint when there is none).
VQ_UI_EXPORT QString GetShortHint(const QString& hint);
// The text after the first "|" (the whole hint when there is none).
VQ_UI_EXPORT QString GetLongHint(const QString& hint);
