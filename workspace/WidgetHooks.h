// Small behaviours that the form resources give plain Qt controls: a label that answers a
// click, and a control anchored to the top right corner of its parent.
#pragma once

#include <functional>

class QLabel;
class QWidget;

// Calls onClick (under the default error report) when the label is clicked with the left
// button, or when it has the focus and Enter or Space is pressed; Tab reaches the label.
void OnLabelClick(QLabel* label, std::function<void()> onClick);

// Keeps control at the distance from its parent's right edge that it has when the parent is
// designWidth wide; its top stays where it is. With AFTER it never moves onto that control
// (it stops a small gap right of it), and the parent is never made narrower than that needs.
void AnchorTopRight(QWidget* control, int designWidth, const QWidget* after = nullptr);
