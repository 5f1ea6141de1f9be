// What every program of the project does before it makes its QApplication, so that a start
// on a plain machine (no session, no window manager, headless) prints nothing but its own
// lines.
#pragma once

#include "UiExport.h"

// Gives the program a private run-time directory (mode 0700 under the temporary directory)
// when the session provides none, as Qt would itself after a warning, and filters the
// offscreen platform's notice that it cannot pass size hints to a window manager it does
// not have. Every other message goes to the handler that was installed before.
VQ_UI_EXPORT void PrepareQtStart();
