// The workspace by keyboard: the tab order through the parameter bar to the list, Ctrl+Tab
// out of the grid that keeps Tab for its columns, the link opened with Enter, and the
// grid's focused cell drawn whatever colours the list gives its cells.
#include "WorkspaceTestSupport.h"

#include "Base_ListFrame.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"
#include "vqQuorvantelixSysm.h"
#include "vqfCommonCalendar.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class Keyboard : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        // A record of the switch date whose day is complete: day complete and confirm are
        // offered, undo is not.
        Server->Rows = {SwitchRow{31, 12, Dec01 - 1, 1}, SwitchRow{47, 12, Dec01, 1}};
        ShowForm();
        Choose(QStringLiteral("12"));
        Form->dtpQhrq->SetDate(Dec01);
        ASSERT_TRUE(List()->dsData->DataSet()->Locate(QStringLiteral("l_id"), Variant(47)));
        Form->activateWindow();
        QApplication::setActiveWindow(Form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
        Idle();
    }
    void TearDown() override
    {
        SetUsageDialogRunner({});
        WorkspaceFixture::TearDown();
    }

    TDBGridEh* Grid() const { return List()->DBGridEh1; }

    // The named component of the form that holds the focus ("" when none).
    QString Focused() const
    {
        static const QStringList components{"cb_ztbh", "dtpQhrq", "btnWC", "btnQR", "btnCX", "lblWHSM", "DBGridEh1"};
        for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
            if (components.contains(w->objectName()))
                return w->objectName();
        return QApplication::focusWidget() ? QStringLiteral("other:") + QApplication::focusWidget()->objectName() : QString();
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
};

TEST_F(Keyboard, tabRunsFromTheChooserThroughTheBarAndItsLinkToTheGrid)
{
    ASSERT_TRUE(Form->btnWC->isEnabled());
    ASSERT_TRUE(Form->btnQR->isEnabled());
    ASSERT_FALSE(Form->btnCX->isEnabled());
    Form->cb_ztbh->ComboBox()->setFocus(Qt::TabFocusReason);

    // Each component once, in order, however many stops it has inside (the date's parts).
    QStringList visited{Focused()};
    for (int i = 0; i < 20 && visited.last() != QLatin1String("DBGridEh1"); ++i) {
        Press(Qt::Key_Tab);
        if (Focused() != visited.last())
            visited << Focused();
    }

    EXPECT_EQ(visited.join(u','), QStringLiteral("cb_ztbh,dtpQhrq,btnWC,btnQR,lblWHSM,DBGridEh1"));
}

TEST_F(Keyboard, ctrlTabLeavesTheGridThatKeepsTabForItsColumns)
{
    Grid()->setFocus(Qt::OtherFocusReason);
    const int column = Grid()->SelectedIndex();
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), QStringLiteral("DBGridEh1"));
    EXPECT_EQ(Grid()->SelectedIndex(), column + 2) << "Tab moves between the grid's columns";

    Press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Focused(), QStringLiteral("lblWHSM"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), QStringLiteral("DBGridEh1"));
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(Focused(), QStringLiteral("DBGridEh1"));
    EXPECT_EQ(Grid()->SelectedIndex(), column + 2) << "Ctrl+Tab does not move the column";
}

TEST_F(Keyboard, enterOnTheFocusedLinkOpensTheUsageInstructions)
{
    int opened = 0;
    SetUsageDialogRunner([&opened](TTvqQuorvantelixSysm&) {
        ++opened;
        return int(mrCancel);
    });
    Form->lblWHSM->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Focused(), QStringLiteral("lblWHSM"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), QStringLiteral("lblWHSM"));
    Press(Qt::Key_Space);
    EXPECT_EQ(opened, 2);
}

TEST_F(Keyboard, theGridDrawsItsFocusedCellWhileItHasTheFocus)
{
    Grid()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(Grid()->hasFocus());
    const QRect cell = Grid()->CellRect({Grid()->IndicatorOffset() + Grid()->SelectedIndex(),
                                         Grid()->RowOfRecNo(List()->dsData->DataSet()->RecNo())});
    ASSERT_FALSE(cell.isEmpty());
    auto render = [this] {
        QImage image(Grid()->viewport()->size(), QImage::Format_RGB32);
        Grid()->viewport()->render(&image);
        return image;
    };
    const QImage focused = render();
    Form->btnWC->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = render();

    // The cell is framed: pixels of its edge change, the pixels of its middle do not.
    int edgeChanged = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        edgeChanged += focused.pixel(x, cell.top()) != unfocused.pixel(x, cell.top());
    EXPECT_GT(edgeChanged, cell.width() / 4);
    EXPECT_EQ(focused.copy(cell.adjusted(2, 2, -2, -2)), unfocused.copy(cell.adjusted(2, 2, -2, -2)));
}

} // namespace
