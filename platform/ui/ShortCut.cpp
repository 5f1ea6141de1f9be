/*
 * Converts between Qt keys and shortcut numbers, whose low byte is a virtual-key code and whose
 * higher bits are modifiers. A key event goes through VirtualKeyOf and MakeShortCut to become a
 * number; KeySequenceOf takes the number apart again, and ShortCutToText prints the result. Both
 * directions read the same table, namedKeys, where order matters because two Qt keys can share one
 * code.
 */
#include "ShortCut.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

// Keys whose code is not derived from a range.
constexpr std::array<std::pair<int, int>, 28> namedKeys{{
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Pause, 19},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_BracketRight, 221},
}};

constexpr int VK_NUMPAD0 = 96;
constexpr int VK_MULTIPLY = 106;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_DECIMAL = 110;
constexpr int VK_DIVIDE = 111;
constexpr int VK_F24 = 135;
constexpr int VK_APOSTROPHE = 222;

int KeypadKeyOf(int qtKey)
{
    // Qt reports a keypad digit as the ordinary digit plus a modifier: keypad 5 becomes 96 + 5 =
    // 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    // 0 sends VirtualKeyOf on to the general rules, which is how keypad Enter still becomes 13.
    default: return 0;
    }
}

} // namespace

int VirtualKeyOf(int qtKey, bool keypad)
{
    if (keypad) {
        if (const int code = KeypadKeyOf(qtKey))
            return code;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;   // Qt's codes of letters and digits are their ASCII codes, as here
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Apostrophe)
        return VK_APOSTROPHE;
    for (const auto& [key, code] : namedKeys)
        if (key == qtKey)
            return code;
    return 0;
}

int QtKeyOf(int virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return Qt::Key_F1 + (virtualKey - VK_F1);
    // Keypad digits come back as plain digits, 101 as Key_5, so a round trip loses the keypad.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + (virtualKey - VK_NUMPAD0);
    if (virtualKey == VK_APOSTROPHE)
        return Qt::Key_Apostrophe;
    // Code 9 thus gives Key_Tab, not Key_Backtab, and 13 gives Key_Return, not Key_Enter.
    for (const auto& [key, code] : namedKeys)
        if (code == virtualKey)
            return key;   // the first entry of a code is its usual key
    return 0;
}

int MakeShortCut(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    // A modifier without a key makes no shortcut, and a code above 0xFF would spill out of the
    // byte that KeySequenceOf masks.
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return scNone;
    // Ctrl+F becomes 70 + 16384 = 16454.
    int shortCut = virtualKey;
    if (modifiers & Qt::ShiftModifier)
        shortCut |= scShift;
    if (modifiers & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (modifiers & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

int ShortCutOf(const QKeyEvent& event)
{
    // The keypad flag only helps to pick the code; MakeShortCut does not store it.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    return MakeShortCut(VirtualKeyOf(event.key(), keypad), event.modifiers());
}

QKeySequence KeySequenceOf(int shortCut)
{
    // For 16454 the low byte is 70, which is Key_F; the bit 0x4000 then adds Ctrl below.
    const int key = QtKeyOf(shortCut & 0xFF);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

QString ShortCutToText(int shortCut)
{
    return KeySequenceOf(shortCut).toString(QKeySequence::NativeText);
}
