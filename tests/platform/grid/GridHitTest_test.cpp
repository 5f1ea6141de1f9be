// Hit-testing in the grid's own counting, the mapping of rows to records, frozen columns.
#include "GridTestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace {

// Where a point lies, described by the cell edges of GridFixture; see PointOf.
enum class Place { IndicatorTitle, ColumnTitle, IndicatorRow, Cell, ColumnLine, RowLine, RightOfColumns,
                   BelowRecords, Negative };

// A case names a point by what it should hit and gives the answer in the grid's own counting.
// There the indicator is column 0 and the title row is row 0 when the options include them, so
// data cells move up by one on that axis. A point on no cell gives {-1, -1}.
struct HitCase {
    const char* name;
    TGridOptions options;
    Place place;
    int column;   // data column used by the place
    int row;      // data row used by the place
    TGridCoord expected;
};

class GridHitTest : public GridFixture, public ::testing::WithParamInterface<HitCase> {
protected:
    // The point of a place, from the fixture's geometry for the options of the case.
    QPoint PointOf(const HitCase& c) const
    {
        // These sizes come from the live grid, so the options must be set and the data loaded
        // before PointOf is called.
        const bool indicator = c.options & dgIndicator;
        const bool titles = c.options & dgTitles;
        // The extra pixel is the line after the indicator. Without an indicator the first column
        // starts at x = 0.
        const int indicatorRight = indicator ? Grid.IndicatorWidth() + 1 : 0;
        const int dataTop = titles ? Grid.TitleRowHeight() + 1 : 0;
        // A column takes its width and one line pixel. With a width of 60, column 1 starts 61
        // pixels to the right of column 0, and rows step down in the same way.
        const int left = indicatorRight + c.column * (ColumnWidth + 1);
        const int top = dataTop + c.row * (Grid.RowHeight() + 1);
        switch (c.place) {
        case Place::IndicatorTitle: return {2, 2};
        case Place::ColumnTitle: return {left + 5, 3};
        case Place::IndicatorRow: return {3, top + 4};
        case Place::Cell: return {left + 5, top + 4};
        // A cell covers the pixels left to left + ColumnWidth - 1, so this is exactly the line
        // pixel at its right, one short of the next column.
        case Place::ColumnLine: return {left + ColumnWidth, top + 4};
        case Place::RowLine: return {left + 5, top + Grid.RowHeight()};
        case Place::RightOfColumns: return {indicatorRight + ColumnCount * (ColumnWidth + 1) + 10, top + 4};
        // The formula is the one for Cell. Only the row number of the case, 3 with three records
        // loaded, puts the point below the data.
        case Place::BelowRecords: return {left + 5, top + 4};
        case Place::Negative: return {-3, 5};
        }
        // Each enumerator has returned by now; this serves a value outside the enum.
        return {};
    }
};

TEST_P(GridHitTest, shouldFindTheCellUnderAPoint)
{
    const HitCase& c = GetParam();
    // The options decide whether space is taken at the left and at the top, so they are set before
    // PointOf measures the grid.
    Grid.SetOptions(c.options);
    Load(3, QSize(400, 200));
    const QPoint point = PointOf(c);
    // The failure message adds the computed point, because the case itself holds only a place name
    // and indexes.
    EXPECT_EQ(Grid.MouseCoord(point.x(), point.y()), c.expected) << "at " << point.x() << "," << point.y();
}

constexpr TGridOptions Full = dgTitles | dgIndicator | dgColLines | dgRowLines;
// Dropping one option moves one axis only: without the indicator the first data column is 0
// instead of 1, while the first record stays in row 1.
constexpr TGridOptions NoIndicator = dgTitles | dgColLines | dgRowLines;
constexpr TGridOptions NoTitles = dgIndicator | dgColLines | dgRowLines;

// Google Test makes the name part of the test's name, so each one must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridHitTest,
    ::testing::Values(
        HitCase{"indicatorTitle", Full, Place::IndicatorTitle, 0, 0, {0, 0}},
        HitCase{"firstColumnTitle", Full, Place::ColumnTitle, 0, 0, {1, 0}},
        HitCase{"lastColumnTitle", Full, Place::ColumnTitle, 3, 0, {4, 0}},
        HitCase{"indicatorOfFirstRow", Full, Place::IndicatorRow, 0, 0, {0, 1}},
        HitCase{"secondColumnThirdRow", Full, Place::Cell, 1, 2, {2, 3}},
        HitCase{"columnLineBelongsToTheCellLeftOfIt", Full, Place::ColumnLine, 1, 0, {2, 1}},
        HitCase{"rowLineBelongsToTheRowAboveIt", Full, Place::RowLine, 0, 1, {1, 2}},
        HitCase{"rightOfTheLastColumn", Full, Place::RightOfColumns, 0, 0, {-1, -1}},
        HitCase{"belowTheLastRecord", Full, Place::BelowRecords, 0, 3, {-1, -1}},
        HitCase{"leftOfTheGrid", Full, Place::Negative, 0, 0, {-1, -1}},
        HitCase{"withoutIndicatorFirstColumnIsZero", NoIndicator, Place::Cell, 0, 0, {0, 1}},
        HitCase{"withoutIndicatorTitleOfSecondColumn", NoIndicator, Place::ColumnTitle, 1, 0, {1, 0}},
        HitCase{"withoutTitlesFirstRecordIsRowZero", NoTitles, Place::Cell, 0, 0, {1, 0}},
        HitCase{"withoutTitlesThirdRecord", NoTitles, Place::Cell, 2, 2, {3, 2}}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldCountHiddenColumnsInTheGridCounting)
{
    Load(3);
    // Hiding a column takes away its space but not its number. The point 5 pixels into the old
    // place of column 1 now hits data column 2, which is grid column 3 because the indicator
    // counts as 0.
    Grid.Columns()->Items(1)->SetVisible(false);
    // Column 2 now starts where column 1 started, but keeps its own number.
    const QPoint point(ColumnLeft(1) + 5, RowTop(0) + 4);
    const TGridCoord coord = Grid.MouseCoord(point.x(), point.y());
    EXPECT_EQ(coord, (TGridCoord{3, 1}));
    // The way back from grid column to column object must count hidden columns too, or handlers
    // would be given the wrong column.
    EXPECT_EQ(Grid.ColumnOfCol(coord.X), Grid.Columns()->Items(2));
}

TEST_F(GridFixture, shouldMapRowsToRecordNumbersOfTheScreen)
{
    Load(100, QSize(400, 200));
    // With record 40 on top, row r shows record 40 + r - 1, so row 3 shows record 42. RowOfRecNo
    // is the inverse and gives -1 for a record off the screen.
    Grid.SetTopRow(40);
    EXPECT_EQ(Grid.RecNoOfRow(0), -1);   // the title row
    EXPECT_EQ(Grid.RecNoOfRow(1), 40);
    EXPECT_EQ(Grid.RecNoOfRow(3), 42);
    EXPECT_EQ(Grid.RowOfRecNo(42), 3);
    EXPECT_EQ(Grid.RowOfRecNo(39), -1);
    // The partial row count includes a last row that is cut off, so this is the first record with
    // no row at all on the screen.
    EXPECT_EQ(Grid.RowOfRecNo(40 + Grid.Layout().PartialRowCount()), -1);
}

TEST_F(GridFixture, shouldKeepFrozenColumnsInPlaceWhenScrolledSideways)
{
    for (int i = 0; i < 4; ++i)
        Grid.Columns()->Add()->SetFieldName("vc_name");   // eight columns, wider than the grid
    // The frozen ones are data columns 0 and 1, grid columns 1 and 2. Grid column 3 is the first
    // that can scroll.
    Grid.SetFrozenCols(2);
    Load(5, QSize(300, 200));
    const QRect frozen0 = Grid.CellRect({1, 1});
    const QRect frozen1 = Grid.CellRect({2, 1});
    const QRect firstScrolled = Grid.CellRect({3, 1});
    // A scroll bar limits its value to the maximum, so without room for 2 the step below would
    // scroll less than the test counts on.
    ASSERT_GT(Grid.horizontalScrollBar()->maximum(), 1);

    // The bar counts columns, not pixels. A value of 2 takes grid columns 3 and 4 off, and column
    // 5 moves to where column 3 was.
    Grid.horizontalScrollBar()->setValue(2);

    EXPECT_EQ(Grid.CellRect({1, 1}), frozen0);
    EXPECT_EQ(Grid.CellRect({2, 1}), frozen1);
    EXPECT_TRUE(Grid.CellRect({3, 1}).isEmpty());   // scrolled out
    EXPECT_EQ(Grid.CellRect({5, 1}).left(), firstScrolled.left());
    EXPECT_EQ(Grid.LeftCol(), 5);
    // Hit-testing must agree with CellRect after scrolling: a point over a frozen column keeps its
    // column, while the one in the scrolled part now belongs to column 5.
    EXPECT_EQ(Grid.MouseCoord(frozen1.center().x(), frozen1.center().y()), (TGridCoord{2, 1}));
    EXPECT_EQ(Grid.MouseCoord(firstScrolled.center().x(), firstScrolled.center().y()), (TGridCoord{5, 1}));
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

TEST_F(GridFixture, shouldNotScrollFrozenColumnsWithLeftCol)
{
    Grid.SetFrozenCols(2);
    Load(5);
    Grid.SetLeftCol(1);   // a frozen column: the first scrolled one is used
    // The indicator takes grid column 0 and the frozen columns 1 and 2, so the first one that may
    // be leftmost is grid column 3.
    EXPECT_EQ(Grid.LeftCol(), Grid.IndicatorOffset() + 2);
}

TEST_F(GridFixture, shouldScrollTheCurrentRecordIntoView)
{
    Load(1000, QSize(400, 200));
    DataSet.SetRecNo(500);
    const int top = Grid.TopRow();
    EXPECT_LE(top, 500);
    // VisibleRowCount counts only full rows, so record 500 must be shown whole and not merely cut
    // off at the bottom.
    EXPECT_GT(top + Grid.VisibleRowCount(), 500);
    DataSet.SetRecNo(1);
    EXPECT_EQ(Grid.TopRow(), 1);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

TEST_F(GridFixture, shouldStartAtTheTopWhenTheDataSetCloses)
{
    Load(1000);
    // The grid is scrolled far down first, so that a top row left over from the open data set
    // would show up in the check below.
    DataSet.SetRecNo(700);
    DataSet.Close();
    EXPECT_EQ(Grid.TopRow(), 1);
    // The point is the middle of what was the first data cell. With no records, it must hit
    // nothing.
    EXPECT_EQ(Grid.MouseCoord(CellCenter(0, 0).x(), CellCenter(0, 0).y()), (TGridCoord{-1, -1}));
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

}  // namespace

// Narrowing the grid scrolls columns off; widening it until all fit again must bring them
// back, not leave them off the screen beside blank space with no scroll bar.
TEST_F(GridFixture, shouldBringScrolledColumnsBackWhenTheGridWidensUntilTheyFit)
{
    for (int i = 0; i < 4; ++i)
        Grid.Columns()->Add()->SetFieldName("vc_name");   // eight columns of 60
    // Eight columns with their lines need 8 * 61 = 488 pixels, so 250 is too narrow and 800 is
    // enough.
    Load(5, QSize(250, 200));
    Grid.horizontalScrollBar()->setValue(Grid.horizontalScrollBar()->maximum());
    // Makes sure that columns really were scrolled off; otherwise the checks after the resize
    // would prove nothing.
    ASSERT_GT(Grid.LeftCol(), Grid.IndicatorOffset());

    Grid.resize(800, 200);
    QCoreApplication::processEvents();

    EXPECT_EQ(Grid.LeftCol(), Grid.IndicatorOffset());
    EXPECT_EQ(Grid.CellRect({1, 1}).left(), ColumnLeft(0));
    EXPECT_FALSE(Grid.horizontalScrollBar()->isVisible());
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

// Widened part of the way, the grid scrolls back only as far as needed to fill it.
TEST_F(GridFixture, shouldScrollBackOnlyAsFarAsTheWidenedGridNeeds)
{
    for (int i = 0; i < 4; ++i)
        Grid.Columns()->Add()->SetFieldName("vc_name");
    Load(5, QSize(250, 200));
    Grid.horizontalScrollBar()->setValue(Grid.horizontalScrollBar()->maximum());

    // 400 pixels are still fewer than the 488 the columns need, so some scrolling must remain.
    Grid.resize(400, 200);
    QCoreApplication::processEvents();

    const TGridLayout layout = Grid.Layout();
    // The old position was the maximum for 250 pixels. The wider grid has a smaller maximum, and
    // both the layout and the scroll bar have to come down to it.
    EXPECT_EQ(layout.HorizontalScroll(), layout.MaxHorizontalScroll());
    EXPECT_GT(layout.MaxHorizontalScroll(), 0);
    EXPECT_EQ(Grid.horizontalScrollBar()->value(), layout.MaxHorizontalScroll());
    // The last column ends inside the grid.
    const QRect last = Grid.CellRect({Grid.IndicatorOffset() + 7, 1});
    // An empty rectangle could pass the width check below, so the column must first be known to be
    // on the screen.
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.right(), Grid.viewport()->width());
}
