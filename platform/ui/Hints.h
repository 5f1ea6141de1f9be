// Hints of the form "short|long": the short part is the tool tip, the long part the
// status-bar text.
#pragma once

#include "UiExport.h"

#include <QString>

// The text before the first "|" (the whole hint when there is none).
VQ_UI_EXPORT QString GetShortHint(const QString& hint);
// The text after the first "|" (the whole hint when there is none).
VQ_UI_EXPORT QString GetLongHint(const QString& hint);

// TEXT as a tool tip that shows it as it is: Qt takes a tool tip that looks like markup for
// rich text, so a hint carrying a server's text ("<img src=…>") would be rendered. Such a
// text is escaped into a paragraph; any other is returned unchanged.
VQ_UI_EXPORT QString PlainToolTip(const QString& text);
