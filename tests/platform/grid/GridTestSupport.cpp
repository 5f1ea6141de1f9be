/*
 * Builds the records and the grid that the grid tests work on, and computes where cells and titles
 * lie so that a test can aim at them. SetUp configures the grid and binds it to a source that has
 * no data set yet. Load then supplies the rows and shows the window, so it has to run before
 * anything that needs records or a visible grid.
 */
#include "GridTestSupport.h"

#include "RecordsetBuilder.h"

#include <QPainter>
#include <QTest>

std::shared_ptr<Recordset> BuildSwitchRows(int count)
{
    RecordsetBuilder builder;
    builder.AddField("l_id", adInteger);
    builder.AddField("l_ztbh", adInteger);
    builder.AddField("vc_name", adVarWChar);
    builder.AddField("l_qhwc", adInteger);
    for (int row = 1; row <= count; ++row)
        builder.AppendRow({Variant(row), Variant(100 + row), Variant(QStringLiteral("名称%1").arg(row)), Variant(row % 2)});
    return builder.Finish();
}

void GridFixture::SetUp()
{
    Grid.setObjectName("DBGridEh1");
    Grid.SetRowHeight(18);
    Grid.SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs);
    Grid.SetOptionsEh(dghFixed3D | dghHighlightFocus | dghRowHighlight);
    for (const char* name : {"l_id", "l_ztbh", "vc_name", "l_qhwc"}) {
        TColumnEh* column = Grid.Columns()->Add();
        column->SetFieldName(name);
        column->SetWidth(ColumnWidth);
    }
    Grid.SetDataSource(&Source);
}

void GridFixture::Load(int rows, QSize size)
{
    DataSet.SetRecordset(BuildSwitchRows(rows));
    Source.SetDataSet(&DataSet);
    Grid.resize(size);
    Grid.show();
    // A failed ASSERT returns from Load only; the calling test itself goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
}

int GridFixture::ColumnLeft(int column) const
{
    // Each column takes its width plus one pixel of line: column 2 starts 2 * 61 = 122 pixels
    // after column 0.
    return Grid.IndicatorWidth() + 1 + column * (ColumnWidth + 1);
}

int GridFixture::RowTop(int row) const
{
    return Grid.TitleRowHeight() + 1 + row * (Grid.RowHeight() + 1);
}

QPoint GridFixture::CellCenter(int column, int row) const
{
    return QPoint(ColumnLeft(column) + ColumnWidth / 2, RowTop(row) + Grid.RowHeight() / 2);
}

QPoint GridFixture::TitleCenter(int column) const
{
    return QPoint(ColumnLeft(column) + ColumnWidth / 2, Grid.TitleRowHeight() / 2);
}

QImage GridFixture::Render()
{
    QImage image(Grid.viewport()->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it gets a known colour first.
    image.fill(Qt::black);
    Grid.viewport()->render(&image);
    return image;
}

