// Cell colours: light green even rows, light blue highlighted rows, red text of changed
// records in verify mode; asked of the cell-parameters handler and sampled from the grid.
#include "RenderForReview.h"
#include "ListFrameCoreTestSupport.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "VariantList.h"

#include <QImage>
#include <QTest>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kEvenRow(245, 255, 240);
const QColor kHighlight(223, 232, 246);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// Eight records give both parities and two full rounds of L_XGBZ, so a record number alone settles
// the row colour and the change mark. The tests below either call the handler directly or sample
// the painted image.
class CellColoursFixture : public ListFrameFixture {
protected:
    void SetUp() override
    {
        ListFrameFixture::SetUp();
        AddColumns();
        Load(8);
    }

    // The colours the handler gives to a cell of record `recNo` (L_XGBZ is recNo % 4).
    std::pair<QColor, QColor> ColoursOf(int recNo, TGridDrawState state)
    {
        // The handler takes no record number, so the scope makes recNo the active record for the
        // call. It lives until the function returns, which is after the result pair has been
        // built.
        TActiveRecordScope painting(&DataSet, recNo);
        QFont font;
        // The start value (1, 2, 3) matches no expected colour, so a handler that leaves either
        // reference untouched fails the comparison instead of passing by chance.
        QColor fontColor(1, 2, 3);
        QColor background(1, 2, 3);
        Frame->DBGridEh1GetCellParams(Grid(), Grid()->Columns()->Items(0), font, fontColor, background, state);
        // Background comes first here, although the handler takes the font colour before the
        // background; callers read .first as the background.
        return {background, fontColor};
    }
};

struct ColourCase {
    const char* name;
    int recNo;
    TGridDrawState state;
    bool verify;
    QColor background;
    QColor font;
};

class CellColours : public CellColoursFixture, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(CellColours, shouldColourTheCell)
{
    const ColourCase& c = GetParam();
    // Verify mode is left at its initial state unless the case asks for it, so the cases with
    // false also rely on a new frame starting with it off.
    if (c.verify)
        Frame->SetVerifyEnabled(true);

    const auto [background, font] = ColoursOf(c.recNo, c.state);

    // QColor::name() gives "#rrggbb", so alpha plays no part in the comparison and a failure
    // prints readable hex values.
    EXPECT_EQ(background.name(), c.background.name());
    EXPECT_EQ(font.name(), c.font.name());
}

// Verify mode changes the font and leaves the row colour alone. Record 1 has 1 % 4 = 1, so its
// text is red on the white of an odd row; record 4 has 4 % 4 = 0, so its text stays black on the
// green of an even row. Record 1 appears again with verify off to show that the mark by itself
// does not turn the text red.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellColours,
    ::testing::Values(ColourCase{"oddRowWhite", 3, 0, false, kWhite, kBlack},
                      ColourCase{"evenRowLightGreen", 2, 0, false, kEvenRow, kBlack},
                      ColourCase{"selectedOddRowLightBlue", 3, gdSelected, false, kHighlight, kBlack},
                      ColourCase{"selectedEvenRowLightBlue", 4, gdSelected | gdFocused, false, kHighlight, kBlack},
                      ColourCase{"currentWithoutSelectedStateNotBlue", 2, gdCurrent, false, kEvenRow, kBlack},
                      ColourCase{"changedRecordRedInVerifyMode", 1, 0, true, kWhite, kRed},
                      ColourCase{"deletedRecordRedInVerifyMode", 3, 0, true, kWhite, kRed},
                      ColourCase{"unchangedRecordBlackInVerifyMode", 4, 0, true, kEvenRow, kBlack},
                      ColourCase{"changedRecordBlackOutsideVerifyMode", 1, 0, false, kWhite, kBlack}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

// With no records there is nothing to highlight, even though the grid reports the cell as
// selected. The default QColor reads as "#000000", so the white has to come from the handler.
TEST_F(CellColoursFixture, shouldNotHighlightTheSelectedStateOfAnEmptyList)
{
    DataSet.SetRecordset(BuildRecords(0));
    QFont font;
    QColor fontColor;
    QColor background;
    Frame->DBGridEh1GetCellParams(Grid(), Grid()->Columns()->Items(0), font, fontColor, background, gdSelected);
    EXPECT_EQ(background.name(), kWhite.name());
}

TEST_F(CellColoursFixture, shouldHighlightTheSelectedRecordsInMultiSelectMode)
{
    DataSet.SetRecNo(3);
    Frame->SetMultiSelect(true);   // selects the current record, l_id 3
    ASSERT_EQ(Frame->Selection()->Count(), 1);

    // In multi-select mode the selection list decides and the draw state does not: record 3 is
    // blue with state 0, while record 4 carries gdSelected and still gets its even-row green.
    EXPECT_EQ(ColoursOf(3, 0).first.name(), kHighlight.name());
    EXPECT_EQ(ColoursOf(4, gdSelected).first.name(), kEvenRow.name());
}

// ---- Sampled from the painted grid

class PaintedColours : public CellColoursFixture {
protected:
    QImage Paint()
    {
        // The grid has to be shown before the grab, and the helpers below ask it for cell
        // rectangles afterwards, so image and rectangles describe the same layout.
        Show();
        Grid()->viewport()->repaint();
        return Grid()->viewport()->grab().toImage();
    }

    // A pixel near the right edge of the cell: the text of these columns is short and
    // left-aligned, so the background shows there.
    QColor BackgroundAt(const QImage& image, int column, int recNo) const
    {
        // The indicator offset turns a data column index into a grid column, and RowOfRecNo does
        // the same for the row. The rectangle is used unscaled as image pixels, which needs a
        // device pixel ratio of 1.
        const QRect cell = Grid()->CellRect(TGridCoord{column + Grid()->IndicatorOffset(), Grid()->RowOfRecNo(recNo)});
        return image.pixelColor(cell.right() - 3, cell.center().y());
    }

    int RedPixelsIn(const QImage& image, int column, int recNo) const
    {
        const QRect cell = Grid()->CellRect(TGridCoord{column + Grid()->IndicatorOffset(), Grid()->RowOfRecNo(recNo)});
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits accept nearly pure red and reject blended glyph edges: an even mix of
                // red and white is about (255, 128, 128) and does not count. The row backgrounds
                // have green above 90, so they do not count either.
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++count;
            }
        return count;
    }
};

TEST_F(PaintedColours, shouldPaintEvenRowsGreenOddRowsWhiteAndTheCurrentRowBlue)
{
    // Record 5 is odd and would be white without the highlight, so blue there can come only from
    // being current. Rows 2, 3 and 6 show that their own colours remain on both sides of it.
    DataSet.SetRecNo(5);
    const QImage image = Paint();

    EXPECT_EQ(BackgroundAt(image, 3, 2).name(), kEvenRow.name());
    EXPECT_EQ(BackgroundAt(image, 3, 3).name(), kWhite.name());
    EXPECT_EQ(BackgroundAt(image, 3, 6).name(), kEvenRow.name());
    EXPECT_EQ(BackgroundAt(image, 3, 5).name(), kHighlight.name());
}

TEST_F(PaintedColours, shouldPaintTheTextOfChangedRecordsRedInVerifyMode)
{
    Frame->SetVerifyEnabled(true);
    const int maker = Frame->ColumnByFieldName(QStringLiteral("VC_MAKER"), false)->Index();
    const QImage image = Paint();
    SaveRenderForReview(image, "listframe.png");

    // A count above zero is enough, since the number of red pixels depends on the font. Record 4
    // is the control: same column, same mode, but no change mark.
    EXPECT_GT(RedPixelsIn(image, maker, 2), 0);   // L_XGBZ 2
    EXPECT_EQ(RedPixelsIn(image, maker, 4), 0);   // L_XGBZ 0
}

} // namespace
