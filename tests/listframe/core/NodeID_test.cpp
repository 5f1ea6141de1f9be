// Node IDs: read from the data set's fields or through its record set, one look field or
// several, and the choice between the two paths.
#include "ListFrameCoreTestSupport.h"

#include "DataErrors.h"
#include "RecordsetBuilder.h"
#include "TDataSource.h"
#include "TMemoryDataSet.h"

namespace {

// Exposes whether the frame reads node IDs through the record set.
class ProbeFrame : public TBaseListFrame {
public:
    using TBaseListFrame::TBaseListFrame;
    // Widens access to a member of the base class so that tests can see which path the last
    // refresh chose.
    bool KeysFromRecordset() const { return FKeysFromRecordset; }
};

// Rows 1..count: "k" a decimal key of the given scale (row + row / 10^scale, so that 4 places
// would lose digits at scale 6), "h" an integer key hidden by the record set (500 + row),
// "l_ztbh" (1000 - row) and "name".
std::shared_ptr<Recordset> BuildKeyed(int count, int scale)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("k"), adNumeric, scale, 18);
    RecordsetColumn hidden;
    hidden.name = QStringLiteral("h");
    hidden.type = adInteger;
    // The field exists in the record set but is marked hidden, which forces the frame to read it
    // there.
    hidden.hidden = true;
    builder.AddField(hidden);
    builder.AddField(QStringLiteral("l_ztbh"), adInteger);
    builder.AddField(QStringLiteral("name"), adVarWChar);
    // Ends up as 10 to the power of scale, the mantissa of the number one at that scale.
    BcdMantissa unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    // Row 3 at scale 6 has the mantissa 3000003, which is 3.000003. Cut to four places it would be
    // plain 3, so a lossy read shows up in a comparison. The other columns of that row are 503,
    // 997 and "n3".
    for (int row = 1; row <= count; ++row)
        builder.AppendRow({Variant(Bcd(row * unit + row, scale)), Variant(500 + row), Variant(1000 - row),
                           Variant(QStringLiteral("n%1").arg(row))});
    return builder.Finish();
}

class NodeIDFixture : public ::testing::Test {
protected:
    // Binds a data set the way an application does, through the refresh handler. The look field
    // has to be set first: a refresh fills an empty one with the first field, and the tests expect
    // the reading path to be settled once this returns.
    void Bind(TDataSet* dataSet, const QString& lookField)
    {
        Frame.SetLookField(lookField);
        Frame.SetOnRefresh(TRefreshEvent(&Owner, [dataSet](TDataSet*& d) { d = dataSet; }));
        Frame.RefreshList(Variant::Null());
    }

    TADODataSet DataSet;
    QObject Owner;
    // Declared last and so destroyed first, while the data set and the handler's owner still
    // exist.
    ProbeFrame Frame;
};

// Takes the conditions for a null ID one at a time: nothing bound, no rows, no look field, data
// set closed.
TEST_F(NodeIDFixture, shouldBeNullWithoutAnOpenNonEmptyDataSetOrLookField)
{
    EXPECT_TRUE(Frame.GetCurrentNodeID().IsNull());   // nothing bound

    DataSet.SetRecordset(BuildRecords(0));
    Bind(&DataSet, QStringLiteral("l_id"));
    EXPECT_TRUE(Frame.GetCurrentNodeID().IsNull());   // empty

    DataSet.SetRecordset(BuildRecords(3));
    Frame.SetLookField(QString());
    EXPECT_TRUE(Frame.GetCurrentNodeID().IsNull());   // no look field

    // The look field is put back so that the closed data set is the only reason left for a null
    // result.
    Frame.SetLookField(QStringLiteral("l_id"));
    DataSet.Close();
    EXPECT_TRUE(Frame.GetCurrentNodeID().IsNull());   // closed
}

TEST_F(NodeIDFixture, shouldReadOneLookFieldAsASingleValue)
{
    DataSet.SetRecordset(BuildRecords(5));
    Bind(&DataSet, QStringLiteral("l_ztbh"));
    DataSet.SetRecNo(3);

    EXPECT_EQ(Frame.GetCurrentNodeID(), Variant(997));
}

TEST_F(NodeIDFixture, shouldReadTwoLookFieldsAsAnArrayInTheirOrder)
{
    DataSet.SetRecordset(BuildRecords(5));
    // In the records l_ztbh comes before VC_MAKER; the reversed order here proves that the array
    // follows the look field and not the field order.
    Bind(&DataSet, QStringLiteral("VC_MAKER;l_ztbh"));
    DataSet.SetRecNo(2);

    const Variant id = Frame.GetCurrentNodeID();

    ASSERT_TRUE(id.IsArray());
    EXPECT_EQ(id.ArrayLength(), 2);
    EXPECT_EQ(id, VarArrayOf({Variant(QStringLiteral("u2")), Variant(998)}));
}

TEST_F(NodeIDFixture, shouldRepositionOnAnArrayNodeID)
{
    DataSet.SetRecordset(BuildRecords(5));
    Bind(&DataSet, QStringLiteral("VC_MAKER,l_ztbh"));

    // The stored maker is "u4", so finding it with "U4" shows that text keys match regardless of
    // case. The second value, 996, is 1000 - 4 and belongs to the same row.
    Frame.RefreshList(VarArrayOf({Variant(QStringLiteral("U4")), Variant(996)}));

    EXPECT_EQ(DataSet.RecNo(), 4);
}

TEST_F(NodeIDFixture, shouldFailOnAnEmptyLookFieldName)
{
    DataSet.SetRecordset(BuildRecords(3));
    Bind(&DataSet, QStringLiteral("l_id"));
    // One leading comma is dropped and ",l_id" remains, so the first name is empty. It is set
    // after binding so that the refresh succeeds and the error comes from reading the ID.
    Frame.SetLookField(QStringLiteral(",,l_id"));

    EXPECT_THROW(Frame.GetCurrentNodeID(), EDatabaseError);
}

struct PathCase {
    const char* name;
    int scale;
    const char* lookField;   // empty: none, the first field decides
    bool expected;
};

class KeysFromRecordset : public NodeIDFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(KeysFromRecordset, shouldChooseTheRecordsetForWideDecimalsAndHiddenKeys)
{
    DataSet.SetRecordset(BuildKeyed(3, GetParam().scale));
    Frame.SetLookField(QString::fromLatin1(GetParam().lookField));

    // The check is called directly on an unbound data set, so it needs no refresh before it.
    EXPECT_EQ(Frame.CheckKeysFromRecordset(&DataSet), GetParam().expected);
}

// The hidden and second-name cases use scale 4, where the decimal alone would not call for the
// record set, so the hidden field must be the reason. One such name anywhere in the list is
// enough. Without a look field the first field, "k", decides.
INSTANTIATE_TEST_SUITE_P(Keys, KeysFromRecordset,
                         ::testing::Values(PathCase{"decimalScale6", 6, "k", true},
                                           PathCase{"decimalScale4", 4, "k", false},
                                           PathCase{"hiddenKey", 4, "h", true},
                                           PathCase{"plainInteger", 6, "l_ztbh", false},
                                           PathCase{"secondNameDecides", 4, "l_ztbh,h", true},
                                           PathCase{"noLookFieldFirstFieldScale6", 6, "", true},
                                           PathCase{"noLookFieldFirstFieldScale4", 4, "", false}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(NodeIDFixture, shouldNeverReadAPlainDataSetThroughARecordset)
{
    TMemoryDataSet plain;
    // The rows and the key are those that make an ADO data set use the record set; only the kind
    // of data set differs.
    plain.SetRows(BuildKeyed(3, 6));
    Frame.SetLookField(QStringLiteral("k"));
    EXPECT_FALSE(Frame.CheckKeysFromRecordset(&plain));
}

TEST_F(NodeIDFixture, shouldFailCheckingALookFieldTheDataSetLacks)
{
    DataSet.SetRecordset(BuildKeyed(3, 6));
    Frame.SetLookField(QStringLiteral("missing"));
    // An unknown name raises an error instead of counting as a key that needs no record set.
    EXPECT_THROW(Frame.CheckKeysFromRecordset(&DataSet), EDatabaseError);
}

struct ScaleCase {
    const char* name;
    int scale;
    bool throughRecordset;
};

class DecimalKey : public NodeIDFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DecimalKey, shouldReadTheExactDecimalOnTheChosenPath)
{
    const int scale = GetParam().scale;
    DataSet.SetRecordset(BuildKeyed(5, scale));
    Bind(&DataSet, QStringLiteral("k"));
    DataSet.SetRecNo(3);

    EXPECT_EQ(Frame.KeysFromRecordset(), GetParam().throughRecordset);
    BcdMantissa unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    // Both paths must give the exact decimal: 3.000003 at scale 6 and 3.0003 at scale 4.
    EXPECT_EQ(Frame.GetCurrentNodeID(), Variant(Bcd(3 * unit + 3, scale)));
}

INSTANTIATE_TEST_SUITE_P(Scales, DecimalKey,
                         ::testing::Values(ScaleCase{"scale6ThroughRecordset", 6, true},
                                           ScaleCase{"scale4ThroughDataSet", 4, false}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// A hidden key can only be read through the record set; on a sorted and filtered list the
// clone must show the rows in the data set's order to read the current record's key.
TEST_F(NodeIDFixture, shouldReadAHiddenKeyOfTheCurrentRecordOfASortedFilteredList)
{
    DataSet.SetRecordset(BuildKeyed(10, 2));
    Bind(&DataSet, QStringLiteral("h"));
    // The value 998 is 1000 - 2, so the filter removes row 2.
    DataSet.SetFilter(QStringLiteral("l_ztbh <> 998"));
    DataSet.SetSort(QStringLiteral("l_ztbh ASC"));
    DataSet.SetRecNo(2);   // rows 10, 9, 8, 7, ... without 2: the second is row 9

    EXPECT_TRUE(Frame.KeysFromRecordset());
    // Row 9 has the hidden key 500 + 9. A clone left in the original order would give another
    // row's key.
    EXPECT_EQ(Frame.GetCurrentNodeID(), Variant(509));
}

// While a grid paints, the active record differs from the current one, and the node ID has to
// follow the active one.
TEST_F(NodeIDFixture, shouldReadTheRowBeingPaintedThroughTheRecordset)
{
    DataSet.SetRecordset(BuildKeyed(10, 2));
    Bind(&DataSet, QStringLiteral("h"));
    DataSet.SetSort(QStringLiteral("l_ztbh ASC"));   // rows 10, 9, 8, 7, ...
    DataSet.SetRecNo(1);

    TActiveRecordScope painting(&DataSet, 4);

    // The fourth record in sorted order is row 7, hence 507. Reading the current record instead
    // would give 510, the key of row 10.
    EXPECT_EQ(Frame.GetCurrentNodeID(), Variant(507));
}

TEST_F(NodeIDFixture, shouldRepositionOnAHiddenKey)
{
    DataSet.SetRecordset(BuildKeyed(10, 2));
    Bind(&DataSet, QStringLiteral("h"));

    // Key 507 belongs to row 7, which is also record 7 because no sort is set.
    Frame.RefreshList(Variant(507));

    EXPECT_EQ(DataSet.RecNo(), 7);
}

} // namespace
