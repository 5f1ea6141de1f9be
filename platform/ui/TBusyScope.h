// TBusyScope: the application is busy with work the user started and must wait for. While a
// scope lives the hourglass shows at once, the user's input to every window is dropped (so a
// second click cannot start the work again), windows refuse to close, and the idle updates
// of the action lists wait; painting, timers and everything else go on.
#pragma once

#include "UiExport.h"

#include <memory>

class VQ_UI_EXPORT TBusyScope {
public:
    TBusyScope();
    ~TBusyScope();
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

    // Whether any scope is alive.
    static bool Active();
    // Input events dropped since the outermost scope began (for tests and diagnostics).
    static int DroppedInputCount();

private:
    class Private;
    std::unique_ptr<Private> d;
};
