// Painting: only the rows on the screen, without moving the current record; cell events.
#include "GridTestSupport.h"

#include "Exception.h"
#include "TField.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

#include "ShownText.h"

namespace {

TEST_F(GridFixture, shouldReadOnlyTheRowsOnTheScreenWithoutMovingTheCurrentRecord)
{
    // Given a large data set standing on a record in the middle
    Load(5000, QSize(400, 240));
    DataSet.SetRecNo(2500);
    int recordChanges = 0;
    QObject::connect(&Source, &TDataSource::RecordChanged, [&] { ++recordChanges; });
    QSet<int> painted;
    QSet<int> idsOfPaintedRows;
    Grid.SetOnGetCellParams(TGetCellParamsEvent([&](QObject*, TColumnEh*, QFont&, QColor&, QColor&, TGridDrawState) {
        // While a row is painted the data set stands on that row, so RecNo and the field values
        // read here belong to the painted cell and not to the current record.
        painted.insert(DataSet.RecNo());
        idsOfPaintedRows.insert(DataSet.FieldByName("l_id")->AsInteger());
    }));
    // The counter runs on from earlier paints, so only its growth during Render is compared.
    const qint64 before = Grid.PaintedRecordCount();

    // When one screen is painted
    Render();

    // Then exactly the shown rows were made active, each with its own values
    const int top = Grid.TopRow();
    const int shown = Grid.Layout().ShownRecordRows();
    ASSERT_GT(shown, 0);
    // A loose upper bound: 240 pixels hold just a few rows, while painting from the first record
    // on would read thousands.
    EXPECT_LT(shown, 20);
    EXPECT_EQ(Grid.PaintedRecordCount() - before, shown);
    QSet<int> expected;
    for (int recNo = top; recNo < top + shown; ++recNo)
        expected.insert(recNo);
    // The set must match exactly: a missing record would be an unpainted row, an extra one a
    // needless read.
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(idsOfPaintedRows, expected);   // l_id equals the record number
    EXPECT_TRUE(painted.contains(2500));
    // and the current record did not move
    EXPECT_EQ(DataSet.RecNo(), 2500);
    // The data set visits the shown rows during the paint, and none of those visits may reach
    // listeners as a change of record.
    EXPECT_EQ(recordChanges, 0);
}

TEST_F(GridFixture, shouldMarkTheCurrentRowSelectedAndTheFocusedCellFocused)
{
    Load(10);
    DataSet.SetRecNo(3);
    Grid.SetSelectedIndex(1);
    Grid.setFocus();
    QCoreApplication::processEvents();
    QStringList states;
    Grid.SetOnGetCellParams(TGetCellParamsEvent([&](QObject*, TColumnEh* column, QFont&, QColor&, QColor&,
                                                    TGridDrawState state) {
        // Notes the whole current row and, from the next row, only the cell in the focused column.
        // That cell shows that sharing the column alone sets no flag.
        if (DataSet.RecNo() == 3 || (DataSet.RecNo() == 4 && column->Index() == 1))
            states << QStringLiteral("%1:%2:%3%4%5")
                          .arg(DataSet.RecNo())
                          .arg(column->Index())
                          .arg((state & gdSelected) ? "S" : "-")
                          .arg((state & gdFocused) ? "F" : "-")
                          .arg((state & gdCurrent) ? "C" : "-");
    }));

    Render();

    // Whether the window gets the keyboard focus depends on the platform, so the focused flag is
    // expected only if the grid really has it.
    const QString expectedFocus = Grid.hasFocus() ? "SFC" : "S-C";
    // The current row has the selected and current flags in each of its cells, but at most one
    // cell is focused, the one in column 1.
    EXPECT_EQ(states.join(','), "3:0:S-C,3:1:" + expectedFocus + ",3:2:S-C,3:3:S-C,4:1:---");
}

TEST_F(GridFixture, shouldPaintTheBackgroundThatOnGetCellParamsGives)
{
    Load(10);
    // The current record is 1, so neither of the sampled rows below, records 2 and 3, is painted
    // as the current row.
    DataSet.SetRecNo(1);
    const QColor green(20, 200, 40);
    Grid.SetOnGetCellParams(TGetCellParamsEvent([&](QObject*, TColumnEh*, QFont&, QColor&, QColor& background,
                                                    TGridDrawState) {
        if (DataSet.RecNo() % 2 == 0)
            background = green;
    }));

    const QImage image = Render();

    // Sample near the left edge of a cell: the number text is right-aligned.
    const QPoint evenCell(ColumnLeft(0) + 3, RowTop(1) + 2);
    const QPoint oddCell(ColumnLeft(0) + 3, RowTop(2) + 2);
    EXPECT_EQ(image.pixelColor(evenCell), green);
    EXPECT_NE(image.pixelColor(oddCell), green);
}

TEST_F(GridFixture, shouldLeaveTheCellContentToOnDrawColumnCellOnItsBackground)
{
    Load(5);
    const QColor background(250, 240, 10);
    const QColor mark(200, 0, 200);
    Grid.SetOnGetCellParams(TGetCellParamsEvent(
        [&](QObject*, TColumnEh*, QFont&, QColor&, QColor& color, TGridDrawState) { color = background; }));
    QStringList calls;
    Grid.SetOnDrawColumnCell(TDrawColumnCellEvent([&](QObject*, const QRect& rect, int dataCol, TColumnEh* column,
                                                      TGridDrawState) {
        // A failed ASSERT leaves only this call of the handler, not the test, but it keeps the
        // next line from using a null canvas.
        ASSERT_NE(Grid.Canvas(), nullptr);
        // The canvas comes with its brush already set to the colour from OnGetCellParams, so a
        // handler can fill with it directly.
        EXPECT_EQ(Grid.Canvas()->brush().color(), background);
        // The handler runs for each cell. Keeping record 2 alone gives one entry per column, in
        // painting order.
        if (DataSet.RecNo() == 2)
            calls << QStringLiteral("%1=%2").arg(dataCol).arg(column->FieldName());
        if (dataCol == 3)
            Grid.Canvas()->fillRect(rect.adjusted(2, 2, -2, -2), mark);
    }));

    const QImage image = Render();

    EXPECT_EQ(calls.join(','), "0=l_id,1=l_ztbh,2=vc_name,3=l_qhwc");
    // The handler draws nothing in column 0, so this pixel shows that the grid filled the
    // background itself and drew no content over it.
    EXPECT_EQ(image.pixelColor(ColumnLeft(0) + 1, RowTop(1) + 1), background);
    EXPECT_EQ(image.pixelColor(ColumnLeft(3) + ColumnWidth / 2, RowTop(1) + 9), mark);
    // The canvas exists only while painting; outside a paint it must be null again.
    EXPECT_EQ(Grid.Canvas(), nullptr);
}

TEST_F(GridFixture, shouldReportAFailingCellEventOnceAfterThePaint)
{
    Load(5);
    CapturedErrors errors;
    // Each cell drawn throws, so one paint of five records alone fails many times.
    Grid.SetOnDrawColumnCell(TDrawColumnCellEvent(
        [](QObject*, const QRect&, int, TColumnEh*, TGridDrawState) { throw Exception(QStringLiteral("绘制失败")); }));

    Render();
    Render();
    // Lets a report that was put off until after the paint come through. Two paints come before
    // this call and one after it, and still a single message is expected.
    QCoreApplication::processEvents();
    Render();
    QCoreApplication::processEvents();

    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Messages()[0], QStringLiteral("绘制失败"));
    EXPECT_EQ(Grid.Canvas(), nullptr);
    EXPECT_EQ(DataSet.RecNo(), 1);
}

TEST_F(GridFixture, shouldDrawTheCellsDefaultContentOnRequest)
{
    Load(5);
    // A check box column is included, so that the default drawing is compared for boxes as well as
    // for text.
    Grid.Columns()->Items(3)->SetCheckboxes(true);
    Grid.SetOnDrawColumnCell(TDrawColumnCellEvent([&](QObject*, const QRect& rect, int dataCol, TColumnEh* column,
                                                      TGridDrawState state) {
        // The arguments are passed on unchanged, so the handler should leave no trace in the
        // picture.
        Grid.DefaultDrawColumnCell(rect, dataCol, column, state);
    }));
    const QImage withHandler = Render();
    Grid.SetOnDrawColumnCell(nullptr);
    const QImage withoutHandler = Render();
    // Compares the two images pixel by pixel. A difference would mean that default drawing on
    // request and without a handler do not agree.
    EXPECT_EQ(withHandler, withoutHandler);
}

TEST_F(GridFixture, shouldShowNoRowsOnceItsDataSetOrDataSourceIsGone)
{
    // Both objects are held by pointers so that the test can destroy them one at a time while the
    // grid still refers to them.
    auto dataSet = std::make_unique<TADODataSet>();
    dataSet->SetRecordset(BuildSwitchRows(5));
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(dataSet.get());
    Grid.SetDataSource(source.get());
    Grid.resize(300, 200);
    const qint64 before = Grid.PaintedRecordCount();

    // The data set goes first, while its data source lives on. The grid must lose the data set
    // through the source and not keep the old pointer.
    dataSet.reset();
    Render();
    EXPECT_EQ(Grid.DataSet(), nullptr);
    source.reset();
    Render();

    EXPECT_EQ(Grid.DataSource(), nullptr);
    // Neither paint after the loss may have read a record.
    EXPECT_EQ(Grid.PaintedRecordCount(), before);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

// Renders a grid with Chinese titles and values; writes it as a PNG when VQ_GRID_PNG names a file.
TEST_F(GridFixture, shouldRenderChineseTitlesAndValues)
{
    QFont titleFont("MS Sans Serif");
    titleFont.setPixelSize(11);
    Grid.SetTitleFont(titleFont);
    const char* titles[] = {"编号", "账套", "名称", "切换完成"};
    for (int i = 0; i < ColumnCount; ++i)
        Grid.Columns()->Items(i)->Title()->SetCaption(QString::fromUtf8(titles[i]));
    Grid.Columns()->Items(0)->Title()->SetSortMarker(smUpEh);
    Grid.Columns()->Items(3)->SetKeyList({"0", "1"});
    Grid.Columns()->Items(3)->SetPickList({QStringLiteral("未完成"), QStringLiteral("已完成")});
    Grid.Columns()->Items(3)->SetAlignment(taCenter);
    // The new column goes in front and moves the others up by one, so the settings by index above
    // have to come before it.
    TColumnEh* select = Grid.Columns()->Insert(0);
    select->SetFieldName("_Select");
    select->SetWidth(30);
    select->SetCheckboxes(true);
    select->Title()->SetCaption(QStringLiteral("选择"));
    select->SetOnGetCellParams(TGetColCellParamsEventEh([this](QObject*, bool, TColCellParamsEh& params) {
        // Called for the row being painted, so the box follows that row's number: records 3, 6, 9
        // and so on are checked.
        params.CheckState = DataSet.RecNo() % 3 == 0 ? cbChecked : cbUnchecked;
    }));
    // With the new column in front, the frozen ones are the selection column and the first data
    // column.
    Grid.SetFrozenCols(2);
    Load(30, QSize(320, 220));
    DataSet.SetRecNo(3);

    const QImage image = Render();

    // Some dark text pixels in the title of the third column.
    int dark = 0;
    // ColumnLeft reckons with 60 pixels for each column before it. Here the two before are 30 and
    // 60 wide, so with their lines they take 92 pixels instead of 122.
    const int nameLeft = ColumnLeft(2) - ColumnWidth + 30;   // after the 30-pixel selection column
    // The margin of 2 pixels at each side keeps the dark grid lines out of the count.
    for (int x = nameLeft + 2; x < nameLeft + ColumnWidth - 2; ++x) {
        for (int y = 2; y < Grid.TitleRowHeight() - 2; ++y)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    // Asks only for a few dark pixels and not for exact shapes, since the glyphs depend on the
    // fonts installed.
    EXPECT_GT(dark, 10);
    if (const QByteArray path = qgetenv("VQ_GRID_PNG"); !path.isEmpty()) {
        QImage whole(Grid.size(), QImage::Format_ARGB32);
        Grid.render(&whole);
        whole.save(QString::fromLocal8Bit(path));
    }
}

}  // namespace

// A text wider than its cell is shortened with "…" and shown whole as the cell's tool tip;
// a text that fits has none.
TEST_F(GridFixture, shouldShowTheWholeTextOfAShortenedCellAsItsToolTip)
{
    Grid.Columns()->Items(2)->SetWidth(24);   // vc_name: "名称3" needs more
    Grid.Columns()->Items(1)->Title()->SetCaption(QStringLiteral("理财产品切换凭证是否做完"));
    Load(5);
    DataSet.SetRecNo(1);
    // Row 0 is the title, so row 3 is record 3, whose name is the text expected below.
    const QRect narrow = Grid.CellRect({Grid.IndicatorOffset() + 2, 3});
    const QRect wide = Grid.CellRect({Grid.IndicatorOffset() + 0, 3});
    const QRect title = Grid.CellRect({Grid.IndicatorOffset() + 1, 0});
    EXPECT_EQ(Grid.CellToolTip(narrow.center()), QStringLiteral("名称3"));
    // The number in column 0 fits its cell, so there is nothing more to tell and the text is
    // empty.
    EXPECT_EQ(Grid.CellToolTip(wide.center()), QString());
    // Titles follow the same rule as cells: this caption is too long for the column's width.
    EXPECT_EQ(Grid.CellToolTip(title.center()), QStringLiteral("理财产品切换凭证是否做完"));

    // Goes the way of a real hover, through the viewport's event handling, whereas the calls above
    // ask CellToolTip directly.
    QHelpEvent help(QEvent::ToolTip, narrow.center(), Grid.viewport()->mapToGlobal(narrow.center()));
    QCoreApplication::sendEvent(Grid.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("名称3"));
    // Qt has one tool tip for the whole application, so it is hidden before another test looks at
    // it.
    QToolTip::hideText();
}

TEST_F(GridFixture, shouldShowACellsToolTipAsPlainText)
{
    // Qt shows a tool tip as rich text when the string looks like HTML. Given as it is, this
    // caption would lose its tags on the screen and show only the bold words.
    const QString markup = QStringLiteral("<img src=\"x.png\"><b>理财产品切换凭证是否做完</b>");
    Grid.Columns()->Items(1)->Title()->SetCaption(markup);
    Load(5);
    const QRect title = Grid.CellRect({Grid.IndicatorOffset() + 1, 0});

    QHelpEvent help(QEvent::ToolTip, title.center(), Grid.viewport()->mapToGlobal(title.center()));
    QCoreApplication::sendEvent(Grid.viewport(), &help);
    // The comparison uses the text as shown, because the string handed to Qt may be escaped and so
    // differ from the caption.
    EXPECT_EQ(ShownText(QToolTip::text()), markup);
    QToolTip::hideText();
}
