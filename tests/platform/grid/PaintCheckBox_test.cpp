// The check-box painter: where the box goes in a cell, and what it looks like.
#include "PaintCheckBox.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// One cell and the box expected in it; the name becomes the suffix of the test's name.
struct BoxCase {
    const char* name;
    QRect cell;
    QRect expected;
};

class CheckBoxRect : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CheckBoxRect, shouldCentreAThirteenPixelBoxInTheCell)
{
    EXPECT_EQ(CenteredCheckBoxRect(GetParam().cell), GetParam().expected);
}

// Halves are whole numbers: the 31 by 19 cell has its middle at 15, 9, and the box starts 6 pixels
// before it, at 9, 3. A cell smaller than 13 in one direction shrinks the box in that direction
// alone, so the 9 pixel wide cell gives a box 9 wide and still 13 high.
INSTANTIATE_TEST_SUITE_P(
    Cells, CheckBoxRect,
    ::testing::Values(BoxCase{"wideCell", QRect(10, 20, 30, 18), QRect(10 + 15 - 6, 20 + 9 - 6, 13, 13)},
                      BoxCase{"oddWidth", QRect(0, 0, 31, 19), QRect(15 - 6, 9 - 6, 13, 13)},
                      BoxCase{"exactlyThirteen", QRect(5, 5, 13, 13), QRect(5, 5, 13, 13)},
                      BoxCase{"narrowCellTakesItsWidth", QRect(4, 0, 9, 18), QRect(4, 9 - 6, 9, 13)},
                      BoxCase{"lowCellTakesItsHeight", QRect(0, 2, 30, 10), QRect(15 - 6, 2, 13, 10)}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Counts the dark pixels inside the box, away from its frame.
int DarkInside(bool checked, bool enabled, bool flat, QColor* face = nullptr)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        PaintCheckBox(&painter, QRect(3, 3, 13, 13), checked, enabled, flat);
    }
    // Two pixels in from the box's corner at 3, 3: past the frame, but outside the square counted
    // below.
    if (face)
        *face = image.pixelColor(5, 5);
    // Looks at 7 by 7 pixels, three in from each edge of the box. Untouched green has a grey value
    // of 127 and counts as dark too, so an inside left unpainted fails the cases without a tick.
    int dark = 0;
    for (int x = 6; x < 13; ++x)
        for (int y = 6; y < 13; ++y)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return dark;
}

struct LookCase {
    const char* name;
    bool checked;
    bool enabled;
    bool flat;
    bool expectTick;
    QColor expectedFace;
};

class CheckBoxLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(CheckBoxLook, shouldShowTheTickAndFaceOfItsState)
{
    const LookCase& c = GetParam();
    QColor face;
    const int dark = DarkInside(c.checked, c.enabled, c.flat, &face);
    // The exact shape of the tick is left open: up to 3 dark pixels still pass as no tick.
    EXPECT_EQ(dark > 3, c.expectTick) << dark;
    EXPECT_EQ(face, c.expectedFace);
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckBoxLook,
    ::testing::Values(LookCase{"checkedEnabled", true, true, false, true, QColor(255, 255, 255)},
                      LookCase{"uncheckedEnabled", false, true, false, false, QColor(255, 255, 255)},
                      LookCase{"checkedFlat", true, true, true, true, QColor(255, 255, 255)},
                      LookCase{"uncheckedDisabledIsGrey", false, false, false, false, QColor(224, 224, 224)},
                      LookCase{"checkedDisabledIsGreyWithGreyTick", true, false, true, true, QColor(224, 224, 224)}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// The first call passes by returning at all; the second must leave the green image as it was.
TEST(PaintCheckBox, shouldIgnoreANullPainterAndAnEmptyBox)
{
    PaintCheckBox(nullptr, QRect(0, 0, 13, 13), true, true, false);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    PaintCheckBox(&painter, QRect(), true, true, false);
    painter.end();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));
}

}  // namespace
