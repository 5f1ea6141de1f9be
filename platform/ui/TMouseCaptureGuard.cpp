#include "TMouseCaptureGuard.h"

namespace {

QPointer<QWidget> captureControl;

// Qt grabs the mouse only for a shown widget; a hidden one is still recorded as the
// capture control, so that code and tests see the same state either way.
void Grab(QWidget* control)
{
    if (control != nullptr && control->isVisible())
        control->grabMouse();
}

void Release(QWidget* control)
{
    if (control != nullptr && QWidget::mouseGrabber() == control)
        control->releaseMouse();
}

} // namespace

QWidget* CaptureControl()
{
    return captureControl;
}

void SetCaptureControl(QWidget* control)
{
    if (control == captureControl)
        return;
    Release(captureControl);
    captureControl = control;
    Grab(control);
}

TMouseCaptureGuard::TMouseCaptureGuard(QWidget* control)
    : FSaved(CaptureControl())
{
    SetCaptureControl(control);
}

TMouseCaptureGuard::~TMouseCaptureGuard()
{
    SetCaptureControl(FSaved);
}
