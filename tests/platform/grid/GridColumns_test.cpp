// Columns: display text with value lists, the collection, moving and freeing, title settings.
#include "GridTestSupport.h"

#include "RecordsetBuilder.h"
#include "TDataSet.h"
#include "TField.h"

namespace {

// ---- Display text ----

struct DisplayCase {
    // The lists keys and picks are parallel: the entry at the index of the matching key is what
    // the column shows.
    const char* name;
    QStringList keys;
    QStringList picks;
    Variant value;
    QString expected;
};

class ColumnDisplayText : public ::testing::TestWithParam<DisplayCase> {};

// The data set, the source and the grid are declared in this order so that they are destroyed in
// reverse, and the grid goes before the objects it points to.
TEST_P(ColumnDisplayText, shouldShowThePickEntryOfTheMatchingKey)
{
    const DisplayCase& c = GetParam();
    RecordsetBuilder builder;
    builder.AddField("l_flag", adVarWChar);
    builder.AppendRow({c.value});
    TADODataSet dataSet;
    dataSet.SetRecordset(builder.Finish());
    TDataSource source;
    source.SetDataSet(&dataSet);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    TColumnEh* column = grid.Columns()->Add();
    column->SetFieldName("L_FLAG");   // field names match without regard to case
    column->SetKeyList(c.keys);
    column->SetPickList(c.picks);

    EXPECT_EQ(column->DisplayText(), c.expected);
}

// A value falls back to its own text when no key matches, or when the key has no pick entry: "3"
// is the third key, but there are two entries. The Null case has an empty key on purpose, because
// Null must not be taken for an empty text and show that key's entry.
INSTANTIATE_TEST_SUITE_P(
    ValueLists, ColumnDisplayText,
    ::testing::Values(
        DisplayCase{"firstKey", {"0", "1"}, {"未完成", "已完成"}, Variant("0"), "未完成"},
        DisplayCase{"secondKey", {"0", "1"}, {"未完成", "已完成"}, Variant("1"), "已完成"},
        DisplayCase{"valueWithoutKeyShowsItsText", {"0", "1"}, {"未完成", "已完成"}, Variant("2"), "2"},
        DisplayCase{"keyWithoutPickEntryShowsTheValue", {"1", "2", "3"}, {"新增", "修改"}, Variant("3"), "3"},
        DisplayCase{"keysAreCaseSensitive", {"a"}, {"甲"}, Variant("A"), "A"},
        DisplayCase{"firstOfTwoEqualKeysWins", {"1", "1"}, {"一", "壹"}, Variant("1"), "一"},
        DisplayCase{"nullShowsEmpty", {"", "1"}, {"空", "已完成"}, Variant::Null(), ""},
        DisplayCase{"noValueLists", {}, {}, Variant("x"), "x"}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldShowTheTextOfTheActiveRecord)
{
    Load(10);
    TColumnEh* flag = Grid.Columns()->Items(3);
    flag->SetKeyList({"0", "1"});
    flag->SetPickList({QStringLiteral("未完成"), QStringLiteral("已完成")});
    {
        // The scope object makes record 4 the active one until the closing brace and then restores
        // record 1. It needs a name, since an unnamed temporary would end at the semicolon, before
        // the texts are read.
        const TActiveRecordScope row(&DataSet, 4);
        EXPECT_EQ(flag->DisplayText(), QStringLiteral("未完成"));
        EXPECT_EQ(Grid.Columns()->Items(2)->DisplayText(), QStringLiteral("名称4"));
    }
    EXPECT_EQ(flag->DisplayText(), QStringLiteral("已完成"));   // record 1 again
}

// An unknown field name is no error. The column stays in the grid without a field, shows nothing
// and takes its caption from the name.
TEST_F(GridFixture, shouldHaveNoFieldAndNoTextForAnUnknownFieldName)
{
    Load(3);
    TColumnEh* column = Grid.Columns()->Add();
    column->SetFieldName("_Select");
    EXPECT_EQ(column->Field(), nullptr);
    EXPECT_EQ(column->DisplayText(), QString());
    EXPECT_EQ(column->Title()->Caption(), "_Select");   // no caption set: the field name
}

// The state is worked out from the field value first and the event runs after it, so the handler
// has the last word.
TEST_F(GridFixture, shouldLetTheColumnEventSetTheCheckState)
{
    Load(3);
    TColumnEh* column = Grid.Columns()->Items(3);
    column->SetCheckboxes(true);
    TColCellParamsEh params;
    column->GetColCellParams(params);
    EXPECT_EQ(params.CheckState, cbChecked);   // record 1: l_qhwc = 1
    column->SetOnGetCellParams(TGetColCellParamsEventEh([](QObject*, bool, TColCellParamsEh& p) {
        p.CheckState = cbUnchecked;
    }));
    column->GetColCellParams(params);
    EXPECT_EQ(params.CheckState, cbUnchecked);
}

// Until an alignment is set, it follows from the type of the field, which is why rows are loaded
// first.
TEST_F(GridFixture, shouldAlignNumbersRightUnlessAnAlignmentIsSet)
{
    Load(3);
    EXPECT_EQ(Grid.Columns()->Items(0)->Alignment(), taRightJustify);   // integer field
    EXPECT_EQ(Grid.Columns()->Items(2)->Alignment(), taLeftJustify);    // text field
    Grid.Columns()->Items(0)->SetAlignment(taCenter);
    EXPECT_EQ(Grid.Columns()->Items(0)->Alignment(), taCenter);
}

// ---- The collection ----

QString FieldOrder(const TDBGridEh& grid)
{
    QStringList names;
    for (int i = 0; i < grid.Columns()->Count(); ++i)
        names << grid.Columns()->Items(i)->FieldName();
    return names.join(',');
}

struct MoveCase {
    const char* name;
    int from;
    int to;
    const char* expected;
};

// GridFixture is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ColumnIndex : public GridFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ColumnIndex, shouldMoveAColumnBySettingItsIndex)
{
    Grid.Columns()->Items(GetParam().from)->SetIndex(GetParam().to);
    EXPECT_EQ(FieldOrder(Grid), GetParam().expected);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

// The target is the index the column has after the move: l_id moved from 0 to 3 ends up last,
// behind the three others. A target outside the collection leaves the order alone and raises no
// error.
INSTANTIATE_TEST_SUITE_P(
    Moves, ColumnIndex,
    ::testing::Values(MoveCase{"lastToFirst", 3, 0, "l_qhwc,l_id,l_ztbh,vc_name"},
                      MoveCase{"firstToEnd", 0, 3, "l_ztbh,vc_name,l_qhwc,l_id"},
                      MoveCase{"toItsOwnPlace", 1, 1, "l_id,l_ztbh,vc_name,l_qhwc"},
                      MoveCase{"pastTheEndIsIgnored", 1, 99, "l_id,l_ztbh,vc_name,l_qhwc"},
                      MoveCase{"negativeIsIgnored", 1, -1, "l_id,l_ztbh,vc_name,l_qhwc"}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldInsertAColumnAtAPosition)
{
    TColumnEh* column = Grid.Columns()->Insert(0);
    column->SetFieldName("_Select");
    EXPECT_EQ(FieldOrder(Grid), "_Select,l_id,l_ztbh,vc_name,l_qhwc");
    EXPECT_EQ(column->Index(), 0);
    EXPECT_EQ(column->Grid(), &Grid);
}

// Frozen columns, focus and scroll position are all set up to depend on column 3 or the column
// count, so that removing columns forces the grid to correct each of them.
TEST_F(GridFixture, shouldDropAFreedColumnAndKeepTheGridConsistent)
{
    Load(20, QSize(200, 200));
    Grid.SetFrozenCols(2);
    Grid.SetSelectedIndex(3);
    // LeftCol also counts the indicator column, so the offset has to be added to a column index.
    Grid.SetLeftCol(Grid.IndicatorOffset() + 3);
    TColumnEh* focused = Grid.Columns()->Items(3);

    // The column is deleted directly and not through the collection, so its destruction has to
    // take it out of the collection and the grid. The pointer must not be used after this.
    delete focused;

    EXPECT_EQ(FieldOrder(Grid), "l_id,l_ztbh,vc_name");
    // The focus must pass to one of the remaining columns; it becomes -1 further down, when Clear
    // has left no column.
    EXPECT_NE(Grid.SelectedIndex(), -1);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
    Grid.Columns()->Delete(0);
    Grid.Columns()->Delete(7);   // out of range: nothing
    EXPECT_EQ(FieldOrder(Grid), "l_ztbh,vc_name");
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
    Grid.Columns()->Clear();
    EXPECT_EQ(Grid.SelectedIndex(), -1);
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

// Hiding the focused column moves the focus to a visible one, here column 0. Selecting the hidden
// column afterwards is ignored and leaves the focus where it is.
TEST_F(GridFixture, shouldFocusAnotherColumnWhenTheFocusedOneIsHidden)
{
    Grid.SetSelectedIndex(2);
    Grid.Columns()->Items(2)->SetVisible(false);
    EXPECT_EQ(Grid.SelectedIndex(), 0);
    Grid.SetSelectedIndex(2);   // hidden: refused
    EXPECT_EQ(Grid.SelectedIndex(), 0);
}

// The marker belongs to the title of its column and not to a position, so moving l_ztbh from 1 to
// 3 takes it along. smDownEh prints as 1 in the joined text.
TEST_F(GridFixture, shouldKeepSortMarkersWithTheirColumns)
{
    Load(3);
    Grid.Columns()->Items(1)->Title()->SetSortMarker(smDownEh);
    Grid.Columns()->Items(1)->SetIndex(3);
    QStringList markers;
    for (int i = 0; i < Grid.Columns()->Count(); ++i)
        markers << QString::number(Grid.Columns()->Items(i)->Title()->SortMarker());
    EXPECT_EQ(markers.join(','), "0,0,0,1");
    EXPECT_EQ(Grid.Columns()->Items(3)->FieldName(), "l_ztbh");
}

// The fitted widths exist in the layout alone. The three auto-fit columns share what column 0
// leaves, so that the last one ends exactly at the right edge of the viewport, while Width() still
// returns the width that was set.
TEST_F(GridFixture, shouldFitAutoFitColumnsToTheGridWidth)
{
    Load(3, QSize(400, 200));
    Grid.Columns()->Items(0)->SetAutoFitColWidth(false);
    Grid.SetAutoFitColWidths(true);
    const TGridLayout layout = Grid.Layout();
    // This has to be an ASSERT, because the next line reads the first slot and must not run on an
    // empty layout.
    ASSERT_EQ(layout.Slots().size(), 4u);
    EXPECT_EQ(layout.Slots()[0].Width, ColumnWidth);   // not auto-fit
    EXPECT_EQ(layout.ColumnsRight(), Grid.viewport()->width());
    EXPECT_EQ(Grid.Columns()->Items(1)->Width(), ColumnWidth);   // the setting stays
}

}  // namespace
