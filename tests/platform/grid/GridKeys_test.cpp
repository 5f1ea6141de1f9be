// Keyboard: moving the current record and the focused column, OnKeyDown first.
#include "GridTestSupport.h"

#include "ShortCut.h"

#include <QTest>

namespace {

// Records count from 1 and columns from 0, without the indicator. Column 2 is hidden in each case,
// so the columns that can be reached are 0, 1 and 3.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int startRecNo;
    int startColumn;
    int expectedRecNo;   // -1: the screen's full row count past the start
    int expectedColumn;
};

class GridKeys : public GridFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeys, shouldMoveWithTheNavigationKeys)
{
    const KeyCase& c = GetParam();
    Load(100, QSize(400, 200));
    Grid.Columns()->Items(2)->SetVisible(false);
    DataSet.SetRecNo(c.startRecNo);
    Grid.SetSelectedIndex(c.startColumn);
    Grid.setFocus();

    QTest::keyClick(&Grid, c.key, c.modifiers);

    // How many rows fit is known only once the grid is laid out, so page down is given as -1 and
    // worked out here: from record 5 with n full rows, record 5 + n is expected.
    const int expectedRecNo = c.expectedRecNo >= 0 ? c.expectedRecNo : c.startRecNo + Grid.VisibleRowCount();
    EXPECT_EQ(DataSet.RecNo(), expectedRecNo);
    EXPECT_EQ(Grid.SelectedIndex(), c.expectedColumn);
    // Moving the record is not enough: the grid must also scroll so that the new record lies in a
    // full row.
    EXPECT_GE(DataSet.RecNo(), Grid.TopRow());
    EXPECT_LT(DataSet.RecNo(), Grid.TopRow() + Grid.VisibleRowCount());
}

// Moves stop at the ends and do not wrap: page up from record 3 gives 1, and Right on column 3
// stays there.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeys,
    ::testing::Values(KeyCase{"down", Qt::Key_Down, Qt::NoModifier, 5, 0, 6, 0},
                      KeyCase{"up", Qt::Key_Up, Qt::NoModifier, 5, 0, 4, 0},
                      KeyCase{"upOnTheFirstStays", Qt::Key_Up, Qt::NoModifier, 1, 0, 1, 0},
                      KeyCase{"downOnTheLastStays", Qt::Key_Down, Qt::NoModifier, 100, 0, 100, 0},
                      KeyCase{"pageDown", Qt::Key_PageDown, Qt::NoModifier, 5, 0, -1, 0},
                      KeyCase{"pageUpStopsAtTheFirst", Qt::Key_PageUp, Qt::NoModifier, 3, 0, 1, 0},
                      KeyCase{"home", Qt::Key_Home, Qt::NoModifier, 50, 0, 1, 0},
                      KeyCase{"end", Qt::Key_End, Qt::NoModifier, 5, 0, 100, 0},
                      KeyCase{"rightSkipsHiddenColumns", Qt::Key_Right, Qt::NoModifier, 5, 1, 5, 3},
                      KeyCase{"leftSkipsHiddenColumns", Qt::Key_Left, Qt::NoModifier, 5, 3, 5, 1},
                      KeyCase{"rightOnTheLastStays", Qt::Key_Right, Qt::NoModifier, 5, 3, 5, 3},
                      KeyCase{"tabMovesRight", Qt::Key_Tab, Qt::NoModifier, 5, 0, 5, 1},
                      KeyCase{"shiftTabMovesLeft", Qt::Key_Backtab, Qt::ShiftModifier, 5, 1, 5, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldOfferEveryKeyToOnKeyDownAsAVirtualKeyCode)
{
    Load(10);
    Grid.setFocus();
    QStringList keys;
    // The handler notes whether the sender is the grid, then the key code and the shift state. A
    // leading 1 in the text means that the sender matched.
    Grid.SetOnKeyDown(TKeyEvent([&](QObject* sender, int& key, TShiftState shift) {
        keys << QStringLiteral("%1:%2:%3").arg(sender == &Grid).arg(key).arg(shift);
    }));

    QTest::keyClick(&Grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&Grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // For letters Qt's code and the virtual key code are equal, 67 for C. For Down they differ, so
    // this key shows whether the code is converted.
    QTest::keyClick(&Grid, Qt::Key_Down);

    EXPECT_EQ(keys.join(','), QStringLiteral("1:67:%1,1:67:%2,1:%3:0")
                                  .arg(int(ssCtrl))
                                  .arg(int(ssCtrl | ssShift))
                                  .arg(VK_DOWN));
    EXPECT_EQ(DataSet.RecNo(), 2);   // the grid still handled Down
}

TEST_F(GridFixture, shouldNotMoveWhenOnKeyDownSwallowsTheKey)
{
    Load(10);
    Grid.setFocus();
    // The key is passed by reference. Setting it to 0 tells the grid that the key is used up, and
    // the current record stays at 1.
    Grid.SetOnKeyDown(TKeyEvent([](QObject*, int& key, TShiftState) {
        if (key == VK_DOWN)
            key = 0;
    }));

    QTest::keyClick(&Grid, Qt::Key_Down);

    EXPECT_EQ(DataSet.RecNo(), 1);
}

TEST_F(GridFixture, shouldIgnoreNavigationKeysWithoutData)
{
    // Nothing is loaded here, so the keys meet a grid without a data set. They must leave its
    // state consistent and the top row at 1.
    Grid.resize(300, 200);
    Grid.show();
    Grid.setFocus();
    QTest::keyClick(&Grid, Qt::Key_Down);
    QTest::keyClick(&Grid, Qt::Key_End);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
    EXPECT_EQ(Grid.TopRow(), 1);
}

}  // namespace
