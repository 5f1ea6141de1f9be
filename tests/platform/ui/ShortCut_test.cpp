/*
 * Checks the conversion between Qt keys and the virtual key numbers that shortcuts are made of, in
 * both directions. A shortcut is one integer, the virtual key plus a bit for each modifier, and 0
 * stands for none. The table of keys serves two tests, from key press to shortcut and from
 * shortcut to menu text, and a last loop takes every code to Qt and back.
 */
#include "ShortCut.h"
#include "UiTestSupport.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using UiTest::PrintTo;

struct KeyCase {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    int ShortCut;
    const char* Text;
};

class ShortCutOfKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ShortCutOfKeyTest, shouldGiveTheVirtualKeyPlusModifiers)
{
    const KeyCase& c = GetParam();
    const QKeyEvent press(QEvent::KeyPress, c.QtKey, c.Modifiers);
    EXPECT_EQ(ShortCutOf(press), c.ShortCut);
}

TEST_P(ShortCutOfKeyTest, shouldShowTheShortcutAsMenusDo)
{
    EXPECT_EQ(ShortCutToText(GetParam().ShortCut), QString::fromLatin1(GetParam().Text));
}

// Ctrl+F is 70 + 16384 = 16454. The keypad modifier adds nothing, so both Enter keys give 13, and
// a modifier pressed alone gives 0 instead of its bare bit.
INSTANTIATE_TEST_SUITE_P(Keys, ShortCutOfKeyTest,
    ::testing::Values(
        KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, 45, "Ins"},
        KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, 13, "Return"},
        KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, 46, "Del"},
        KeyCase{"F5", Qt::Key_F5, Qt::NoModifier, 116, "F5"},
        KeyCase{"CtrlF", Qt::Key_F, Qt::ControlModifier, 16454, "Ctrl+F"},
        KeyCase{"CtrlShiftC", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 67 + 16384 + 8192, "Ctrl+Shift+C"},
        KeyCase{"AltX", Qt::Key_X, Qt::AltModifier, 88 + 32768, "Alt+X"},
        KeyCase{"KeypadEnterIsEnter", Qt::Key_Enter, Qt::KeypadModifier, 13, "Return"},
        KeyCase{"ModifierAloneIsNone", Qt::Key_Control, Qt::ControlModifier, 0, ""},
        KeyCase{"UnknownKeyIsNone", Qt::Key_VolumeUp, Qt::NoModifier, 0, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Qt uses the same key value for a digit on the keypad and in the main row, so Keypad has to tell
// them apart: Key_7 is 55 or 103.
struct VirtualKeyCase {
    const char* Name;
    int QtKey;
    bool Keypad;
    int VirtualKey;
};

class VirtualKeyTest : public ::testing::TestWithParam<VirtualKeyCase> {};

TEST_P(VirtualKeyTest, shouldMapQtKeysToVirtualKeys)
{
    EXPECT_EQ(VirtualKeyOf(GetParam().QtKey, GetParam().Keypad), GetParam().VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, VirtualKeyTest,
    ::testing::Values(
        VirtualKeyCase{"LetterC", Qt::Key_C, false, 67},
        VirtualKeyCase{"Digit7", Qt::Key_7, false, 55},
        VirtualKeyCase{"KeypadDigit7", Qt::Key_7, true, 103},
        VirtualKeyCase{"F12", Qt::Key_F12, false, 123},
        VirtualKeyCase{"Escape", Qt::Key_Escape, false, 27},
        VirtualKeyCase{"BacktabIsTab", Qt::Key_Backtab, false, 9},
        VirtualKeyCase{"Down", Qt::Key_Down, false, 40}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ShortCutTest, shouldGoBackFromEveryVirtualKeyItGivesAKeyFor)
{
    int known = 0;
    for (int code = 1; code <= 0xFF; ++code) {
        const int key = QtKeyOf(code);
        if (key == 0)
            continue;
        ++known;
        // Codes 96 to 111 are the keypad's. Without the flag 103 would become Key_7 and come back
        // as 55.
        const bool keypad = code >= 96 && code <= 111;
        EXPECT_EQ(VirtualKeyOf(key, keypad), code) << "virtual key " << code;
    }
    // Codes without a Qt key are skipped above, so the loop alone would also pass if none had one.
    EXPECT_GT(known, 80);
}

TEST(ShortCutTest, shouldGiveNoSequenceForNone)
{
    EXPECT_TRUE(KeySequenceOf(scNone).isEmpty());
    // Modifiers without a key make no shortcut.
    EXPECT_EQ(MakeShortCut(0, Qt::ControlModifier), scNone);
}

} // namespace
