// The switch list keeps the column widths the user drags, in a section of its own of the
// host's ini file, and its menu puts the defaults back.
#include "WorkspaceTestSupport.h"

#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TMenuItem.h"
#include "Vqiniutils.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"

#include <QFile>
#include <QImage>
#include <QTest>

namespace {

constexpr int MakerColumn = 6;   // VC_MAKER, 60 wide by default

class ColumnWidths : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        Server->Rows = {SwitchRow{31, 12, Dec01}};
    }

    TDBGridEh* Grid() const { return List()->DBGridEh1; }
    TColumnEh* Maker() const { return Grid()->Columns()->Items(MakerColumn); }

    // Drags the right edge of the column's title by dx, as the user does with the mouse.
    void DragEdge(int column, int dx)
    {
        const QRect title = Grid()->CellRect({Grid()->IndicatorOffset() + column, 0});
        ASSERT_FALSE(title.isEmpty());
        const QPoint edge(title.right(), title.center().y());
        QWidget* surface = Grid()->viewport();
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(surface, edge + QPoint(dx, 0));
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, edge + QPoint(dx, 0));
    }

    int Stored(const QString& key) const
    {
        int value = -1;
        ReadIniValue(IniPath(), SwitchListWidthsSection, key, value);
        return value;
    }
};

TEST_F(ColumnWidths, aDraggedWidthIsStoredAndComesBackInTheNextForm)
{
    ShowForm();
    ASSERT_EQ(Maker()->Width(), 60);
    DragEdge(MakerColumn, 45);
    EXPECT_EQ(Maker()->Width(), 105);
    EXPECT_EQ(Stored(QStringLiteral("VC_MAKER")), 105);

    FreeForm();
    ShowForm();
    EXPECT_EQ(Maker()->Width(), 105);
    // The select option keeps its own section.
    bool single = false;
    EXPECT_TRUE(ReadIniValue(IniPath(), QStringLiteral("vqQuorvantelixForm"), SelectOptionKey, single));
    EXPECT_EQ(Stored(SelectOptionKey), -1);
}

TEST_F(ColumnWidths, theMenuEntryPutsTheDefaultWidthsBackAndStoresThem)
{
    ShowForm();
    DragEdge(MakerColumn, 45);
    DragEdge(1, -30);   // 切换日期, 80 wide by default
    ASSERT_NE(Maker()->Width(), 60);

    ASSERT_NE(List()->NacDefaultWidths, nullptr);
    EXPECT_EQ(List()->NacDefaultWidths->Caption(), QStringLiteral("恢复默认列宽"));
    List()->NacDefaultWidths->trigger();

    EXPECT_EQ(Maker()->Width(), 60);
    EXPECT_EQ(Grid()->Columns()->Items(1)->Width(), 80);
    EXPECT_EQ(Stored(QStringLiteral("VC_MAKER")), 60);
    EXPECT_EQ(Stored(QStringLiteral("d_qhrq")), 80);
}

TEST_F(ColumnWidths, aStoredWidthOutOfAllReasonIsNotApplied)
{
    WriteIniValue(IniPath(), SwitchListWidthsSection, QStringLiteral("VC_MAKER"), 2);
    WriteIniValue(IniPath(), SwitchListWidthsSection, QStringLiteral("d_sjc"), 1000000);
    WriteIniValue(IniPath(), SwitchListWidthsSection, QStringLiteral("l_qhwc"), 90);
    ShowForm();
    EXPECT_EQ(Maker()->Width(), 60);
    EXPECT_EQ(Grid()->Columns()->Items(7)->Width(), 120);
    EXPECT_EQ(Grid()->Columns()->Items(4)->Width(), 90);
}

} // namespace

namespace {

// 修改人 is 60 pixels wide, too narrow for 系统管理员: the name ends in "…" instead of being cut
// through its last character, and the cell's tool tip holds it whole.
TEST_F(ColumnWidths, aNameTooLongForItsCellEndsInAnEllipsisAndIsWholeInTheToolTip)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    const QRect cell = Grid()->CellRect({Grid()->IndicatorOffset() + MakerColumn, 1});
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(Grid()->CellToolTip(cell.center()), QStringLiteral("系统管理员"));

    QImage image(Grid()->viewport()->size(), QImage::Format_RGB32);
    Grid()->viewport()->render(&image);
    // The right end of the text's top third: a cut character leaves its top strokes there, an
    // ellipsis sits low on the line.
    const QRect text = cell.adjusted(2, 2, -2, -2);
    int dark = 0;
    for (int x = text.right() - 5; x <= text.right(); ++x)
        for (int y = text.top(); y < text.top() + text.height() / 3; ++y)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0);
}

} // namespace
