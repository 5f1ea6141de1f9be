// Shortcuts as the forms store them: a virtual-key code plus 8192 for Shift, 16384 for Ctrl
// and 32768 for Alt; and their conversion from and to Qt's keys.
#pragma once

#include "UiExport.h"

#include <QKeySequence>
#include <QString>
#include <Qt>

class QKeyEvent;

constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;
constexpr int scNone = 0;

// Virtual-key codes of the keys that shortcuts and key handlers name.
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;
constexpr int VK_NEXT = 34;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_F1 = 112;
constexpr int VK_F5 = 116;

// The virtual-key code of a Qt key (Qt::Key_F5 -> 116, Qt::Key_C -> 67); keypad keys when
// keypad is set; 0 for keys without one (modifier keys alone, most symbols).
VQ_UI_EXPORT int VirtualKeyOf(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (0 when there is none).
VQ_UI_EXPORT int QtKeyOf(int virtualKey);

// Combines a virtual-key code with modifiers (Ctrl 16384, Shift 8192, Alt 32768).
VQ_UI_EXPORT int MakeShortCut(int virtualKey, Qt::KeyboardModifiers modifiers);
// The shortcut of a key event; scNone for a key without a virtual-key code.
VQ_UI_EXPORT int ShortCutOf(const QKeyEvent& event);
// The key sequence of a shortcut (empty for scNone or an unknown key).
VQ_UI_EXPORT QKeySequence KeySequenceOf(int shortCut);
// The text shown for a shortcut in menus ("Ctrl+F", "F5", "Ins"); empty for scNone.
VQ_UI_EXPORT QString ShortCutToText(int shortCut);
