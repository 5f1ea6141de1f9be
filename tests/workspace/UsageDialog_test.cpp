// The usage-instructions dialog: its components and text, closing it, and that its text can
// be neither focused nor selected.
#include "TApplication.h"
#include "TForm.h"
#include "vqQuorvantelixSysm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// ShowUsageInstructions runs its dialog through the runner set with SetUsageDialogRunner. Open
// installs one that shows the dialog, passes it to the test and returns at once. TearDown puts an
// empty runner back, so a test's runner does not stay installed for the next one.
class UsageDialog : public ::testing::Test {
protected:
    void TearDown() override { SetUsageDialogRunner({}); }

    // Runs ShowUsageInstructions with a runner that shows the dialog without a modal loop and
    // lets the test act on it; answers what ShowUsageInstructions answered.
    bool Open(const std::function<void(TTvqQuorvantelixSysm&)>& act)
    {
        // The runner stays installed after Open has returned, so it copies act. A captured
        // reference would point at the caller's temporary function object, which is gone by then.
        SetUsageDialogRunner([act](TTvqQuorvantelixSysm& dialog) {
            dialog.ShowCentred();
            QCoreApplication::processEvents();
            act(dialog);
            return dialog.ModalResult();
        });
        return ShowUsageInstructions();
    }
};

// Splitting keeps empty parts, so a blank line holds its own index and the tests can address lines
// by position.
QStringList Lines(const TTvqQuorvantelixSysm& dialog)
{
    return dialog.RichEdit1->toPlainText().split(u'\n');
}

TEST_F(UsageDialog, holdsTheComponentsOfItsResource)
{
    TTvqQuorvantelixSysm dialog(Application());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("使用说明"));
    EXPECT_EQ(dialog.size(), QSize(855, 536));
    // Equal minimum and maximum sizes leave nothing to drag, which is how the fixed border shows
    // up here.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed dialog border";
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.lb_Caption->text(), QStringLiteral("理财产品资管新规分类核算切换使用说明"));
    EXPECT_EQ(dialog.lb_Content->text(), dialog.lb_Caption->text());
    EXPECT_TRUE(dialog.lb_Caption->font().bold());
    EXPECT_FALSE(dialog.lb_Content->font().bold());
    EXPECT_EQ(dialog.Image1->geometry(), QRect(8, 4, 32, 40));
    EXPECT_EQ(dialog.btnClose->text(), QStringLiteral("关闭"));
    EXPECT_EQ(dialog.btnClose->geometry(), QRect(752, 12, 75, 29));
    EXPECT_FALSE(dialog.btnClose->icon().isNull());
    EXPECT_EQ(dialog.Panel3->height(), 48);
    EXPECT_EQ(dialog.pnl4->height(), 49);
}

TEST_F(UsageDialog, itsPictureIsTheSmallBitmapScaledIntoItsPlace)
{
    const QImage picture(QStringLiteral(":/workspace/SysmPicture.bmp"));
    EXPECT_EQ(picture.size(), QSize(38, 47));
    EXPECT_EQ(picture.depth(), 32) << "Qt reads 24-bit bitmaps as RGB32";
    TTvqQuorvantelixSysm dialog(Application());
    const QPixmap shown = dialog.Image1->pixmap();
    EXPECT_LE(shown.width(), 32);
    EXPECT_LE(shown.height(), 40);
    // Fitting 38x47 into 32x40 gives the factors 32/38 = 0.842 and 40/47 = 0.851. The smaller one
    // wins, so the width fills its 32 pixels and the height stays just under 40.
    EXPECT_EQ(shown.width(), 32) << "scaled proportionally to the width that limits it";
}

TEST_F(UsageDialog, textHasFourBlocksOfTwentyThreeLinesWithTheirHeadings)
{
    TTvqQuorvantelixSysm dialog(Application());
    const QStringList lines = Lines(dialog);
    // Fatal, because the checks below index up to lines[22]. The blank lines at 2, 10 and 19
    // separate blocks of 2, 7, 8 and 3 lines: 20 lines of text and 3 blanks make 23.
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("切换步骤：以2019.12.1日切换举例："));
    EXPECT_EQ(lines[9], QStringLiteral("简而言之，步骤为：切换日账务处理——>切换日日终理财产品科目余额结转——>确认[当日账务完成]——>[确认切换]；"));
    EXPECT_EQ(lines[10], QString());
    EXPECT_EQ(lines[11], QStringLiteral("“确认切换”按钮校验内容如下："));
    EXPECT_TRUE(lines[12].startsWith(QStringLiteral("1、")));
    EXPECT_TRUE(lines[12].contains(QStringLiteral("tzqxx.l_zqlbmx4")));
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("2、")));
    EXPECT_TRUE(lines[14].startsWith(QStringLiteral("3、")));
    EXPECT_TRUE(lines[15].startsWith(QStringLiteral("   ")));
    EXPECT_TRUE(lines[16].startsWith(QStringLiteral("4、")));
    EXPECT_TRUE(lines[17].startsWith(QStringLiteral("   ")));
    EXPECT_TRUE(lines[18].startsWith(QStringLiteral("注意：")));
    EXPECT_EQ(lines[19], QString());
    EXPECT_EQ(lines[20], QStringLiteral("\"撤销切换\"按钮校验内容如下："));
    EXPECT_TRUE(lines[21].startsWith(QStringLiteral("1、")));
    EXPECT_TRUE(lines[22].startsWith(QStringLiteral("2、")));
}

TEST_F(UsageDialog, escapeClosesItLikeTheCloseButton)
{
    // Both start values are the opposite of what is expected, so the test also fails if the
    // callback never runs.
    int escapeResult = -1;
    bool escapeVisible = true;
    EXPECT_FALSE(Open([&](TTvqQuorvantelixSysm& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        escapeResult = dialog.ModalResult();
        escapeVisible = dialog.isVisible();
    }));
    int buttonResult = -1;
    EXPECT_FALSE(Open([&](TTvqQuorvantelixSysm& dialog) {
        QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
        buttonResult = dialog.ModalResult();
    }));
    EXPECT_EQ(escapeResult, mrCancel);
    EXPECT_FALSE(escapeVisible);
    EXPECT_EQ(buttonResult, mrCancel);
}

// The one button has the focus when the dialog opens, and Enter presses it.
TEST_F(UsageDialog, opensWithTheFocusOnCloseAndClosesOnEnter)
{
    QString focused;
    bool focusDrawn = false;
    int result = -1;
    bool visible = true;
    EXPECT_FALSE(Open([&](TTvqQuorvantelixSysm& dialog) {
        // QApplication::focusWidget answers only for the active window, so the dialog is activated
        // before its focus is read.
        QApplication::setActiveWindow(&dialog);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Qt sets this attribute on a window whose focus was moved by the keyboard, and styles use
        // it to decide whether to draw the focus frame.
        focusDrawn = dialog.testAttribute(Qt::WA_KeyboardFocusChange);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        result = dialog.ModalResult();
        visible = dialog.isVisible();
    }));
    EXPECT_EQ(focused, QStringLiteral("btnClose"));
    EXPECT_TRUE(focusDrawn);
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(visible);
}

TEST_F(UsageDialog, theCloseBoxAnswersCancel)
{
    int result = -1;
    Open([&](TTvqQuorvantelixSysm& dialog) {
        // close() sends a close event without any button being involved, so ModalResult has to
        // become mrCancel on this path too.
        dialog.close();
        result = dialog.ModalResult();
    });
    EXPECT_EQ(result, mrCancel);
}

TEST_F(UsageDialog, theTextCanNeitherBeFocusedNorSelected)
{
    Open([](TTvqQuorvantelixSysm& dialog) {
        EXPECT_FALSE(dialog.pnl2->isEnabled());
        // A disabled widget accepts neither focus nor input. The steps below try each way in:
        // setFocus, a mouse drag and Ctrl+A.
        EXPECT_FALSE(dialog.RichEdit1->isEnabled());
        dialog.RichEdit1->setFocus();
        EXPECT_FALSE(dialog.RichEdit1->hasFocus());
        // A QTextEdit receives its mouse events in the viewport, so the drag from (5,5) to
        // (300,60) is sent there. On an enabled editor it would select text.
        QWidget* view = dialog.RichEdit1->viewport();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(view, QPoint(300, 60));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(dialog.RichEdit1->textCursor().hasSelection());
        dialog.close();
    });
}

TEST_F(UsageDialog, opensAgainWithTheSameTextAtTheCentreOfTheMainForm)
{
    TForm main(Application());
    main.setGeometry(100, 80, 1200, 800);
    main.show();
    QCoreApplication::processEvents();
    std::vector<QString> texts;
    std::vector<QPoint> centres;
    for (int i = 0; i < 2; ++i) {
        Open([&](TTvqQuorvantelixSysm& dialog) {
            texts.push_back(dialog.RichEdit1->toPlainText());
            centres.push_back(dialog.frameGeometry().center());
            dialog.close();
        });
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], texts[1]);
    // Two empty texts would also compare equal, so the text must be shown to hold something.
    EXPECT_FALSE(texts[0].isEmpty());
    // The tolerance of 2 pixels absorbs integer rounding: the centre of a rectangle with an even
    // side falls between two pixels.
    for (const QPoint& centre : centres)
        EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 2)
            << centre.x() << "," << centre.y() << " main " << main.frameGeometry().center().x() << ","
            << main.frameGeometry().center().y();
}

} // namespace
