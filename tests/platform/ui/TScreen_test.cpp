/*
 * Checks the screen object's scaling and cursor, and the scoped guards that change shared state
 * for a block. Resolution, cursor and mouse capture are global to the process, so each guard has
 * to put back what it found, both when nested and when an exception unwinds the block. The tests
 * compare the layer's own view with Qt's, since the two must not drift apart.
 */
#include "Exception.h"
#include "TCursorGuard.h"
#include "TMouseCaptureGuard.h"
#include "TScreen.h"
#include "UiTestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using UiTest::PrintTo;

TEST(TScreenTest, shouldTakeThePixelsPerInchOfTheScreenUnlessReplaced)
{
    EXPECT_EQ(ScreenPixelsPerInch(), 96);   // the offscreen screen
    {
        TScopedPixelsPerInch at120(120);
        EXPECT_EQ(ScreenPixelsPerInch(), 120);
    }
    EXPECT_EQ(ScreenPixelsPerInch(), 96);
}

// Scaled is At96 * PixelsPerInch / 96 with the fraction cut off: 18 at 120 is 22.5 and gives 22,
// 75 at 144 is 112.5 and gives 112.
struct ScaleCase {
    const char* Name;
    int PixelsPerInch;
    int At96;
    int Scaled;
};

class ScaleFrom96Test : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleFrom96Test, shouldScaleAndTruncate)
{
    TScopedPixelsPerInch ppi(GetParam().PixelsPerInch);
    EXPECT_EQ(Screen()->ScaleFrom96(GetParam().At96), GetParam().Scaled);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaleFrom96Test,
    ::testing::Values(
        ScaleCase{"RowHeightAt96", 96, 18, 18},
        ScaleCase{"RowHeightAt120", 120, 18, 22},
        ScaleCase{"WidthAt120", 120, 30, 37},
        ScaleCase{"WidthAt144", 144, 75, 112},
        ScaleCase{"Zero", 120, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TCursorGuardTest, shouldShowTheHourglassAndPutBackTheCursorItFound)
{
    // A cursor left over from another test would make the later comparisons meaningless, so the
    // test stops here in that case.
    ASSERT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
    {
        TCursorGuard hourglass;
        EXPECT_EQ(Screen()->Cursor(), Qt::WaitCursor);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TCursorGuard inner(Qt::BusyCursor);
            EXPECT_EQ(Screen()->Cursor(), Qt::BusyCursor);
        }
        EXPECT_EQ(Screen()->Cursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
    // Null means that no override is left on Qt's stack, which an arrow override would not
    // satisfy.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TCursorGuardTest, shouldPutTheCursorBackWhenAnErrorPasses)
{
    // Made before the guard so that it catches both changes, to the hourglass and back.
    QSignalSpy changes(Screen(), &TScreen::CursorChanged);
    try {
        TCursorGuard hourglass;
        throw Exception("load failed");
    } catch (const Exception&) {
    }
    EXPECT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0][0].value<Qt::CursorShape>(), Qt::WaitCursor);
    EXPECT_EQ(changes[1][0].value<Qt::CursorShape>(), Qt::ArrowCursor);
}

TEST(TMouseCaptureGuardTest, shouldCaptureForItsLifetimeAndGiveTheCaptureBack)
{
    QWidget outer, inner;
    // Qt lets only visible widgets grab the mouse, so both are shown first.
    outer.show();
    inner.show();
    ASSERT_EQ(CaptureControl(), nullptr);
    {
        TMouseCaptureGuard first(&outer);
        EXPECT_EQ(CaptureControl(), &outer);
        EXPECT_EQ(QWidget::mouseGrabber(), &outer);
        {
            TMouseCaptureGuard second(&inner);
            EXPECT_EQ(CaptureControl(), &inner);
            EXPECT_EQ(QWidget::mouseGrabber(), &inner);
        }
        // The inner guard returns the capture to the outer widget instead of just releasing it.
        EXPECT_EQ(CaptureControl(), &outer);
        EXPECT_EQ(QWidget::mouseGrabber(), &outer);
    }
    EXPECT_EQ(CaptureControl(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(TMouseCaptureGuardTest, shouldReleaseTheCaptureWhenAnErrorPasses)
{
    QWidget grid;
    try {
        TMouseCaptureGuard capture(&grid);
        EXPECT_EQ(CaptureControl(), &grid);
        throw Exception("sort failed");
    } catch (const Exception&) {
    }
    EXPECT_EQ(CaptureControl(), nullptr);
}

} // namespace
