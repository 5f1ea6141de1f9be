// Sorting by clicks on column titles: sort text, markers, direction, current record.
#include "ListFrameCoreTestSupport.h"

#include "ScriptedMessageBoxes.h"
#include "TDataSource.h"
#include "TMemoryDataSet.h"
#include "TMouseCaptureGuard.h"

#include <QCoreApplication>
#include <QTest>
#include <vector>

namespace {

// Clicks column titles of a shown grid with synthesized mouse events and checks two results
// against each other: the sort text left in the data set and the markers drawn in the titles. The
// fixture adds the columns, loads ten records and turns sorting on before it shows the frame, so
// each test starts unsorted but ready for clicks. Most tests go through ClickTitle; those about
// unusual data sets call SortByField on the frame directly. The last two watch the mouse capture,
// which must be held while a click is handled and be gone afterwards.
class SortingFixture : public ListFrameFixture {
protected:
    void SetUp() override
    {
        ListFrameFixture::SetUp();
        AddColumns();
        Load(10);
        Frame->SetSortEnabled(true);
        Show();
    }

    void ClickTitle(int column)
    {
        // The click is sent to the viewport, the child widget of a Qt scroll area that receives
        // mouse input, and is delivered before the call returns, so callers can check results at
        // once.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, TitleCenter(column));
    }
};

struct ClickCase {
    const char* name;
    std::vector<int> titles;   // data columns clicked, in order: 0 l_id, 1 l_ztbh, 2 d_qhrq
    const char* sort;
    // One "field:state" pair per column in grid order, so a marker left behind on a formerly
    // sorted column fails the case too.
    const char* markers;
};

class TitleSort : public SortingFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TitleSort, shouldSortByTheClickedTitle)
{
    // Clicks build on each other. For {2, 2, 1} the sort goes d_qhrq ASC, d_qhrq DESC, then l_ztbh
    // DESC: a new column takes over the direction, and a repeated click flips it.
    for (int column : GetParam().titles)
        ClickTitle(column);

    EXPECT_EQ(DataSet.Sort(), QString::fromLatin1(GetParam().sort));
    EXPECT_EQ(SortMarkers(Grid()), QString::fromLatin1(GetParam().markers));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, TitleSort,
    ::testing::Values(
        ClickCase{"firstClickAscending", {2}, "d_qhrq ASC", "l_id:none,l_ztbh:none,d_qhrq:up,VC_MAKER:none"},
        ClickCase{"secondClickDescending", {2, 2}, "d_qhrq DESC", "l_id:none,l_ztbh:none,d_qhrq:down,VC_MAKER:none"},
        ClickCase{"thirdClickAscendingAgain", {2, 2, 2}, "d_qhrq ASC", "l_id:none,l_ztbh:none,d_qhrq:up,VC_MAKER:none"},
        ClickCase{"otherColumnTakesTheDirection", {2, 2, 1}, "l_ztbh DESC",
                  "l_id:none,l_ztbh:down,d_qhrq:none,VC_MAKER:none"},
        ClickCase{"otherColumnAfterAscending", {2, 1}, "l_ztbh ASC", "l_id:none,l_ztbh:up,d_qhrq:none,VC_MAKER:none"}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(SortingFixture, shouldKeepTheCurrentRecordAcrossATitleClick)
{
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(3, 3));
    ASSERT_EQ(CurrentId(), 3);

    ClickTitle(1);

    EXPECT_EQ(CurrentId(), 3);
    // Ascending l_ztbh order puts record 3 in eighth place, so the number shows where the record
    // went while the id shows it is still the current one.
    EXPECT_EQ(DataSet.RecNo(), 8);
    EXPECT_TRUE(DataSet.CheckConsistency());
}

TEST_F(SortingFixture, shouldStartAscendingWhenEveryMarkerWasCleared)
{
    ClickTitle(2);
    ClickTitle(2);
    // Two clicks left the direction descending. With the markers gone there is no direction to
    // take over, so the next click starts at ASC, not DESC.
    for (int i = 0; i < Grid()->Columns()->Count(); ++i)
        Grid()->Columns()->Items(i)->Title()->SetSortMarker(smNoneEh);

    ClickTitle(1);

    EXPECT_EQ(DataSet.Sort(), QStringLiteral("l_ztbh ASC"));
}

TEST_F(SortingFixture, shouldMakeTitlesButtonsOnlyWhileSortingIsOn)
{
    EXPECT_TRUE(Grid()->Columns()->Items(0)->Title()->TitleButton());
    ClickTitle(1);

    Frame->SetSortEnabled(false);
    // With sorting off this click must change neither the sort text nor the markers set by the
    // click on column 1.
    ClickTitle(2);

    EXPECT_FALSE(Grid()->Columns()->Items(0)->Title()->TitleButton());
    EXPECT_EQ(DataSet.Sort(), QStringLiteral("l_ztbh ASC"));   // left as it was
    EXPECT_EQ(SortMarkers(Grid()), QStringLiteral("l_id:none,l_ztbh:up,d_qhrq:none,VC_MAKER:none"));
}

TEST_F(SortingFixture, shouldIgnoreATitleWithoutADataSetField)
{
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName(QStringLiteral("_Other"), true), QStringLiteral("width=60"));
    // Pending events run first, so that the added fifth column (index 4) is settled before its
    // title position is worked out.
    QCoreApplication::processEvents();

    ClickTitle(4);

    EXPECT_EQ(DataSet.Sort(), QString());
    EXPECT_EQ(SortMarkers(Grid()), QStringLiteral("l_id:none,l_ztbh:none,d_qhrq:none,VC_MAKER:none,_Other:none"));
}

TEST_F(SortingFixture, shouldLeaveAPlainDataSetUnsorted)
{
    TMemoryDataSet plain;
    plain.SetRows(BuildRecords(4));
    // The handler swaps the frame's data set through its reference parameter, so the SortByField
    // call below meets a TMemoryDataSet instead of the fixture's DataSet.
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) { dataSet = &plain; }));
    Frame->RefreshList(Variant::Null());

    Frame->SortByField(Grid(), QStringLiteral("l_ztbh"));

    EXPECT_EQ(SortMarkers(Grid()), QStringLiteral("l_id:none,l_ztbh:none,d_qhrq:none,VC_MAKER:none"));
}

TEST_F(SortingFixture, shouldDoNothingForAnEmptyFieldNameOrAClosedDataSet)
{
    // Each call breaks one condition: first an empty name on an open data set, then a real field
    // name on a closed one.
    Frame->SortByField(Grid(), QString());
    DataSet.Close();
    Frame->SortByField(Grid(), QStringLiteral("l_ztbh"));

    EXPECT_EQ(SortMarkers(Grid()), QStringLiteral("l_id:none,l_ztbh:none,d_qhrq:none,VC_MAKER:none"));
}

TEST_F(SortingFixture, shouldReleaseTheMouseWhenLocatingFails)
{
    ScriptedMessageBoxes boxes;
    // Declared after boxes and so destroyed before it; it holds the address of boxes.
    TScopedMessageBoxService scoped(&boxes);
    // The click sorts and then locates the former record by this field, which does not exist, so
    // the locate fails and one message box is counted.
    Frame->SetLookField(QStringLiteral("no_such_field"));

    ClickTitle(1);

    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(CaptureControl(), nullptr);
}

TEST_F(SortingFixture, shouldCaptureTheMouseWhileTheTitleClickRuns)
{
    QWidget* captured = nullptr;
    Frame->SetOnRefresh({});
    DataSet.SetSort(QString());
    // The locate after the sort runs inside the handler: watch the capture from the data set.
    QObject::connect(Frame->dsData, &TDataSource::DataSetChanged, &Owner, [&] { captured = CaptureControl(); });

    ClickTitle(1);

    // Each DataSetChanged overwrites captured, so this is the capture at the last signal of the
    // click.
    EXPECT_EQ(captured, Frame);
    EXPECT_EQ(CaptureControl(), nullptr);
}

} // namespace
