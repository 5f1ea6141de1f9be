// TBusyScope: the application is busy with work the user started and must wait for. While a
// scope lives the hourglass shows at once, the user's input to every window is dropped (so a
// second click cannot start the work again), windows refuse to close, and the idle updates
// of the action lists wait; painting, timers and everything else go on. A modal dialog that
// opens while the scope lives takes the keyboard and the mouse.
//
// What must not run inside such a wait (it would change or free what the waiting caller
// holds: a host message, a rebuild, a close or delete of a form) is held: WhenIdle() runs it
// at once when no scope and no THeldWorkGuard lives, else keeps it and runs it, in the order
// it came, once the last of them has ended and control is back in the event loop.
#pragma once

#include "UiExport.h"

#include <QObject>

#include <functional>
#include <memory>

class VQ_UI_EXPORT TBusyScope {
public:
    TBusyScope();
    ~TBusyScope();
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

    // Ends the hourglass and the dropping of input before the scope ends (the awaited work is
    // done, its caller has yet to take the result); held work stays held until the scope ends.
    void StopBlocking();

    // Whether any scope is alive.
    static bool Active();
    // Whether a modal dialog is up that opened after the outermost scope began (it takes input,
    // and the busy indicator gives way to it).
    static bool DialogOpenedDuringWork();
    // Input events dropped since the outermost scope began (for tests and diagnostics).
    static int DroppedInputCount();

    // Runs `work` now, or holds it while a scope or a THeldWorkGuard lives (see above). Held
    // work whose `context` has gone meanwhile is dropped with it. Errors of held work are
    // reported through the application's default error report.
    static void WhenIdle(QObject* context, std::function<void()> work);
    // Whether work handed to WhenIdle now would be held.
    static bool HoldsWork();
    // Held work not yet run (for tests and diagnostics).
    static int HeldWorkCount();

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Holds WhenIdle's work for a sequence of steps that must see one state from start to end
// (a check and the execution it allows), including the boxes shown between them.
class VQ_UI_EXPORT THeldWorkGuard {
public:
    THeldWorkGuard();
    ~THeldWorkGuard();
    THeldWorkGuard(const THeldWorkGuard&) = delete;
    THeldWorkGuard& operator=(const THeldWorkGuard&) = delete;
};
