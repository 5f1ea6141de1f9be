// Links controls to actions: a linked tool button, bitmap button or Qt menu action takes the
// action's caption, picture, hint, enabled and visible state from then on, and choosing it
// executes the action under the default error report.
//
// On linking, the control takes every property of the action. Later, caption, picture and
// hint always follow; enabled and visible follow as long as the control still shows what
// the link gave it last, so a control hidden, shown, disabled or enabled on its own keeps
// that state (until it is linked again).
#pragma once

#include "UiExport.h"

class QAbstractButton;
class QAction;
class QObject;
class TAction;
class TImageList;

// Links a tool button or push button; its picture comes from images (none: no picture).
// nullptr unlinks. A button on a QToolBar is shown and hidden through its tool-bar action.
VQ_UI_EXPORT void LinkAction(QAbstractButton* button, TAction* action, const TImageList* images = nullptr);
// Links a Qt menu or tool-bar action in the same way.
VQ_UI_EXPORT void LinkAction(QAction* item, TAction* action, const TImageList* images = nullptr);
// The action a control is linked to, or nullptr.
VQ_UI_EXPORT TAction* LinkedAction(const QObject* control);
