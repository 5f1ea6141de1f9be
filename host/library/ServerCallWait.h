#pragma once
// Waiting for the server without freezing the window: a business method runs on a worker
// thread while the user-interface thread keeps painting, with the user's input blocked and a
// small indicator naming the step when the call takes long.
#include "HostLibExport.h"

#include "ServerConnection.h"

#include <QString>

#include <functional>

// Names the step the user started (for example "当日账务完成") for the busy indicator of the
// server calls made while it lives; without one the indicator names the business method.
class VQ_HOSTLIB_EXPORT TBusyStepCaption {
public:
    explicit TBusyStepCaption(const QString& caption);
    ~TBusyStepCaption();
    TBusyStepCaption(const TBusyStepCaption&) = delete;
    TBusyStepCaption& operator=(const TBusyStepCaption&) = delete;

    // The caption of the innermost living scope; empty when none.
    static QString Current();

private:
    QString FPrevious;
};

// How long a call runs before the window is kept painting (calls this short behave as if
// made on the user-interface thread), and before the busy indicator shows.
inline constexpr int ServerCallQuietMs = 50;
inline constexpr int BusyIndicatorDelayMs = 400;
// Object name of the busy indicator window (tests find it by this name).
inline constexpr const char* BusyIndicatorName = "BusyIndicator";

// Runs CALL and answers its result, or rethrows what it threw. Made on the user-interface
// thread of a widget application, CALL runs on a worker thread under a TBusyScope (hourglass
// at once, input dropped, idle updates waiting) and the caller waits in an event loop, so
// the windows keep painting; after BusyIndicatorDelayMs a small window names METHOD's step.
// Anywhere else CALL runs at once on the calling thread. CALL must not touch widgets.
VQ_HOSTLIB_EXPORT BusinessResult WaitForServerCall(const QString& method, const std::function<BusinessResult()>& call);
