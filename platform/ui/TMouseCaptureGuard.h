// Mouse capture: the control that receives every mouse event, and a guard that captures the
// mouse for its lifetime and releases it, also when an exception passes.
#pragma once

#include "UiExport.h"

#include <QPointer>
#include <QWidget>

// The control that has captured the mouse, or nullptr.
VQ_UI_EXPORT QWidget* CaptureControl();
// Captures the mouse for control (nullptr releases it).
VQ_UI_EXPORT void SetCaptureControl(QWidget* control);

class VQ_UI_EXPORT TMouseCaptureGuard {
public:
    explicit TMouseCaptureGuard(QWidget* control);
    ~TMouseCaptureGuard();   // gives the capture back to the control that had it before
    TMouseCaptureGuard(const TMouseCaptureGuard&) = delete;
    TMouseCaptureGuard& operator=(const TMouseCaptureGuard&) = delete;

private:
    QPointer<QWidget> FSaved;
};
