// TGridSnapshot: the list as the grid shows it — columns, value lists, order — read without
// moving the user's current record.
#include "ReportTestSupport.h"

#include "GridSnapshot.h"
#include "TScreen.h"

#include "RecordsetBuilder.h"

#include <QSignalSpy>

namespace {

// "title:width" of every shown column, frozen ones marked with "*".
QString ColumnsOf(const TGridSnapshot& list)
{
    QStringList columns;
    // A frozen column of 200 pixels gives "账套:200*"; the same column unfrozen would have no star.
    for (const TShownColumn& column : list.Columns())
        columns << QStringLiteral("%1:%2%3").arg(column.Title).arg(column.Width).arg(column.Frozen ? "*" : "");
    return columns.join(u',');
}

QString KindName(TShownValueKind kind)
{
    // There is no default case, so compilers can warn when a new kind is added but not named here.
    switch (kind) {
    case TShownValueKind::Empty: return QStringLiteral("empty");
    case TShownValueKind::Text: return QStringLiteral("text");
    case TShownValueKind::Word: return QStringLiteral("word");
    case TShownValueKind::Number: return QStringLiteral("number");
    case TShownValueKind::Date: return QStringLiteral("date");
    }
    return QString();
}

// Every cell of row ROW (0-based) as "kind value".
QString RowOf(const TGridSnapshot& list, int row)
{
    QStringList cells;
    // Value takes no row number: it answers for the row being visited, so it has to be called
    // inside this callback.
    list.ForRows(row, 1, [&](int) {
        for (int column = 0; column < list.ColumnCount(); ++column) {
            const TShownValue value = list.Value(column);
            QString shown;
            switch (value.Kind) {
            // A word is delivered as an index into its column's Words, not as a text.
            case TShownValueKind::Word: shown = list.Columns()[column].Words[value.Word]; break;
            case TShownValueKind::Text: shown = value.Text; break;
            case TShownValueKind::Number:
            // Four decimals of a day are steps of about nine seconds, enough to tell minutes
            // apart: 10:31 gives .4382 and 10:32 gives .4389.
            case TShownValueKind::Date: shown = QString::number(value.Number, 'f', 4); break;
            // Adds no text, so the cell reads "empty " with its trailing blank.
            case TShownValueKind::Empty: break;
            }
            cells << KindName(value.Kind) + u' ' + shown;
        }
    });
    return cells.join(u'|');
}

// The texts of column COLUMN over every row, in list order.
QString ColumnTexts(const TGridSnapshot& list, int column)
{
    QStringList texts;
    list.ForRows(0, list.RowCount(), [&](int) { texts << list.Text(column); });
    return texts.join(u',');
}

class GridSnapshotTest : public SwitchListFixture {};

TEST_F(GridSnapshotTest, shouldTakeTheShownColumnsInOrderWithTitlesWidthsAndFrozenOnes)
{
    Load(3);
    const TGridSnapshot list(&Grid);
    EXPECT_EQ(ColumnsOf(list), QStringLiteral("账套:200*,切换日期:80*,当日财务完成:100,理财产品切换凭证是否做完:150,"
                                              "切换完成:80,撤销完成:80,修改人:60,修改时间:120"));
    EXPECT_EQ(list.FrozenCount(), 2);
    EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(GridSnapshotTest, shouldLeaveOutHiddenColumnsAndFollowMovedOnes)
{
    Load(3);
    Column("l_ztbh")->SetVisible(false);
    // The index counts hidden columns too: the hidden one holds 0 and the switch date 1, so index
    // 2 makes this the second column shown.
    Column("d_sjc")->SetIndex(2);
    const TGridSnapshot list(&Grid);
    EXPECT_EQ(ColumnsOf(list), QStringLiteral("切换日期:80*,修改时间:120,当日财务完成:100,理财产品切换凭证是否做完:150,"
                                              "切换完成:80,撤销完成:80,修改人:60"));
    // The hidden column was one of the two frozen ones.
    EXPECT_EQ(list.FrozenCount(), 1);
}

TEST_F(GridSnapshotTest, shouldLeaveOutTheSelectionMarkerButCountTheOtherFrozenColumns)
{
    // Given a multi-select list: a check-box column without a field in front, three frozen.
    Load(3);
    TColumnEh* marker = Grid.Columns()->Insert(0);
    marker->SetFieldName(QStringLiteral("_Select"));
    marker->SetCheckboxes(true);
    // The marker takes one of the three frozen places. It is left out of the snapshot, so two
    // frozen columns remain.
    Grid.SetFrozenCols(3);
    const TGridSnapshot list(&Grid);
    EXPECT_EQ(list.ColumnCount(), 8);
    EXPECT_EQ(list.Columns()[0].FieldName, QStringLiteral("l_ztbh"));
    EXPECT_EQ(list.FrozenCount(), 2);
}

TEST_F(GridSnapshotTest, shouldGiveWidthsAt96PixelsPerInch)
{
    TScopedPixelsPerInch screen(120);
    Load(1);
    Column("l_ztbh")->SetWidth(250);
    const TGridSnapshot list(&Grid);
    // 250 pixels at 120 per inch are 250 * 96 / 120 = 200 at 96 per inch; ScreenWidth keeps the
    // 250.
    EXPECT_EQ(list.Columns()[0].Width, 200);
    EXPECT_EQ(list.Columns()[0].ScreenWidth, 250);
}

TEST_F(GridSnapshotTest, shouldReadWordsOfValueListsDatesAndTexts)
{
    Load(2);
    const TGridSnapshot list(&Grid);
    // Codes with a value list come as words, while the two dates stay day numbers whose fraction
    // is the time of day.
    EXPECT_EQ(RowOf(list, 0), QStringLiteral("word 12 基金一号|date 43800.0000|word 已完成|word 已完成|word 已完成|"
                                             "word 未完成|word 管理员|date 43800.4382"));
    EXPECT_EQ(RowOf(list, 1), QStringLiteral("word 13 基金二号|date 43801.0000|word 已完成|word 未完成|word 未完成|"
                                             "word 未完成|word 张三|date 43801.4389"));
}

TEST_F(GridSnapshotTest, shouldGiveNumbersAsNumbersAndCodesWithoutWordAsThemselves)
{
    // Given a column of codes of which only some have a word, and a number column.
    RecordsetBuilder builder;
    builder.AddField("l_code", adInteger);
    builder.AddField("n_je", adNumeric, 2, 18);
    builder.AddField("l_big", adBigInt);
    // The Bcd holds 123450 with two decimals, that is 1234.50. The last value is 2^60, beyond the
    // 2^53 up to which a double holds every integer, so it is expected as text, while the 5 in the
    // same column stays a number.
    builder.AppendRow({Variant(7), Variant(Bcd(123450, 2)), Variant(static_cast<long long>(1) << 60)});
    builder.AppendRow({Variant::Null(), Variant::Null(), Variant(5)});
    DataSet.SetRecordset(builder.Finish());
    Grid.Columns()->Clear();
    for (const char* field : {"l_code", "n_je", "l_big"})
        Grid.Columns()->Add()->SetFieldName(QString::fromUtf8(field));
    // Just code 1 has a word, so the 7 in the first row comes through as a plain number.
    Grid.Columns()->Items(0)->SetKeyList({QStringLiteral("1")});
    Grid.Columns()->Items(0)->SetPickList({QStringLiteral("一")});

    const TGridSnapshot list(&Grid);
    EXPECT_EQ(RowOf(list, 0), QStringLiteral("number 7.0000|number 1234.5000|text 1152921504606846976"));
    EXPECT_EQ(RowOf(list, 1), QStringLiteral("empty |empty |number 5.0000"));
}

TEST_F(GridSnapshotTest, shouldWalkTheRowsInTheShownOrderWithoutMovingTheCurrentRecord)
{
    // Given a sorted, filtered list whose user stands on its second record.
    Load(6);
    DataSet.SetFilter(QStringLiteral("l_qhwc = 1"));
    DataSet.SetSort(QStringLiteral("d_qhrq DESC"));
    DataSet.SetRecNo(2);
    // The spies are made after the filter, sort and move above, so they count just the signals
    // caused by the snapshot.
    QSignalSpy changed(&Source, &TDataSource::DataSetChanged);
    QSignalSpy moved(&Source, &TDataSource::RecordChanged);

    const TGridSnapshot list(&Grid);
    EXPECT_EQ(ColumnTexts(list, 1), QStringLiteral("2019-12-05,2019-12-03,2019-12-01"));
    EXPECT_EQ(DataSet.RecNo(), 2);
    // In descending order the second record is 2019-12-03, which has l_id 3; the walk over all
    // rows must end with the user still on it.
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("l_id"))->AsInteger(), 3);
    // Counts cannot be negative, so a sum of 0 proves that neither signal was sent.
    EXPECT_EQ(changed.count() + moved.count(), 0);
}

TEST_F(GridSnapshotTest, shouldBeEmptyWithoutAGridAndWithoutRowsWhenTheDataSetIsClosed)
{
    // A null grid is accepted and gives no columns.
    EXPECT_EQ(TGridSnapshot(nullptr).ColumnCount(), 0);
    const TGridSnapshot closed(&Grid);
    // The columns come from the grid, so they are there even though the closed data set has no
    // rows.
    EXPECT_EQ(closed.ColumnCount(), 8);
    EXPECT_EQ(closed.RowCount(), 0);
}

// Value lists whose keys are not plain integers are compared as the grid compares them: by
// the value's text.
struct KeyListCase {
    // Keys and words are paired by position, and the two lists may differ in length.
    const char* Name;
    QStringList Keys;
    QStringList Words;
};

void PrintTo(const KeyListCase& row, std::ostream* os) { *os << row.Name; }

class SnapshotKeyListTest : public SwitchListFixture, public ::testing::WithParamInterface<KeyListCase> {};

TEST_P(SnapshotKeyListTest, shouldShowWhatTheGridShows)
{
    Load(4);
    // The value lists are set before the snapshot is taken, so it is built from them.
    Column("l_qhwc")->SetKeyList(GetParam().Keys);
    Column("l_qhwc")->SetPickList(GetParam().Words);
    const TGridSnapshot list(&Grid);
    QString reason;
    // The check fills in a reason, which is printed if it fails.
    EXPECT_TRUE(list.CheckConsistency(&reason)) << reason.toStdString();
}

// "00" and " 1" equal 0 and 1 as numbers but not as text, so they must match nothing. In
// fewerWordsThanKeys the key "1" has no word of its own. In repeatedKeyFirstWins a value of 1
// takes the first word, 甲. In textKeys the non-numeric "a" stands beside "1", which must still be
// found.
INSTANTIATE_TEST_SUITE_P(
    KeyLists, SnapshotKeyListTest,
    ::testing::Values(KeyListCase{"plainIntegers", {"0", "1"}, {"未完成", "已完成"}},
                      KeyListCase{"paddedKeysMatchNothing", {"00", " 1"}, {"未完成", "已完成"}},
                      KeyListCase{"fewerWordsThanKeys", {"0", "1"}, {"未完成"}},
                      KeyListCase{"repeatedKeyFirstWins", {"1", "1"}, {"甲", "乙"}},
                      KeyListCase{"textKeys", {"a", "1"}, {"甲", "乙"}}),
    [](const ::testing::TestParamInfo<KeyListCase>& info) { return std::string(info.param.Name); });

}  // namespace
