// Reading and writing record sets as persisted rowset XML.
#include "DataTestSupport.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"

#include <gtest/gtest.h>

namespace {

// A document with other prefixes than the usual ones: names are matched by namespace.
const char* const kAllTypes = R"(<?xml version="1.0"?>
<xml xmlns:x='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:t='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
     xmlns:r='urn:schemas-microsoft-com:rowset' xmlns:w='#RowsetSchema'>
<x:Schema id='RowsetSchema'>
  <x:ElementType name='row' content='eltOnly'>
    <x:AttributeType name='id' r:number='1' r:keycolumn='true'><x:datatype t:type='int' r:maybenull='false'/></x:AttributeType>
    <x:AttributeType name='small' r:number='2'><x:datatype t:type='i2'/></x:AttributeType>
    <x:AttributeType name='big' r:number='3'><x:datatype t:type='i8'/></x:AttributeType>
    <x:AttributeType name='byte' r:number='4'><x:datatype t:type='ui1'/></x:AttributeType>
    <x:AttributeType name='single' r:number='5'><x:datatype t:type='r4'/></x:AttributeType>
    <x:AttributeType name='real' r:number='6'><x:datatype t:type='float'/></x:AttributeType>
    <x:AttributeType name='amount' r:number='7' r:nullable='true'><x:datatype t:type='number' r:dbtype='numeric' r:precision='18' r:scale='6'/></x:AttributeType>
    <x:AttributeType name='money' r:number='8'><x:datatype t:type='number' r:dbtype='currency'/></x:AttributeType>
    <x:AttributeType name='c9' r:name='The Name' r:number='9'><x:datatype t:type='string' r:dbtype='str' t:maxLength='20'/></x:AttributeType>
    <x:AttributeType name='flag' r:number='10'><x:datatype t:type='boolean'/></x:AttributeType>
    <x:AttributeType name='at' r:number='11'><x:datatype t:type='dateTime' r:dbtype='timestamp'/></x:AttributeType>
    <x:AttributeType name='secret' r:number='12' r:hidden='true'><x:datatype t:type='string'/></x:AttributeType>
    <x:extends type='r:rowbase'/>
  </x:ElementType>
</x:Schema>
<r:data>
  <w:row id='1' small='-5' big='9007199254740993' byte='255' single='1.5' real='-2.25e3' amount='12.5' money='3.1416'
         c9='a &amp; &lt;b&gt; &apos;c&apos;' flag='TRUE' at='2019-12-01T10:20:30.250Z' secret='s'/>
  <w:row id='2' c9='' flag='0' at='2019-12-02'/>
</r:data>
</xml>)";

// Every row attribute of the sample is looked up by column name and compared as a typed value; the
// field descriptions built from the schema are checked after that. The first row fills all twelve
// columns, the second leaves most of them out.
TEST(RecordSetXml, shouldReadEveryTypeIntoTypedValues)
{
    const RecordSetLoadResult result = ReadRecordSetXml(std::string_view(kAllTypes));
    ASSERT_TRUE(result) << result.description.toStdString();
    const Recordset& rs = *result.recordset;
    ASSERT_EQ(rs.RecordCount(), 2);
    // Positions count from one, so 1 and 2 are the two rows of the sample.
    auto at = [&](const char* field, int position) { return rs.ValueAt(rs.FindColumn(field), position); };
    EXPECT_EQ(at("id", 1), Variant(1));
    EXPECT_EQ(at("small", 1), Variant(-5));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Comparing the stored integer
    // directly shows that the text never went through floating point, which would have given
    // ...992.
    EXPECT_EQ(at("big", 1).AsIntegerUnchecked(), 9007199254740993LL);
    EXPECT_EQ(at("byte", 1), Variant(255));
    // 1.5 is exact in single precision, so it equals the double literal; a value such as 1.1 would
    // not survive the widening unchanged.
    EXPECT_EQ(at("single", 1), Variant(1.5));
    EXPECT_EQ(at("real", 1), Variant(-2250.0));
    EXPECT_EQ(at("amount", 1).Type(), VarType::Bcd);
    // The column's scale of 6 decides the digits kept, not the text: '12.5' becomes 12.500000.
    EXPECT_EQ(at("amount", 1).AsBcdUnchecked().ToStdString(), "12.500000");
    EXPECT_EQ(at("money", 1).AsBcdUnchecked().ToStdString(), "3.1416");
    // The column is found by its r:name, although the row spells the attribute c9. The schema's
    // name attribute ties row attributes to columns, and r:name gives the name callers see.
    EXPECT_EQ(at("The Name", 1), Variant("a & <b> 'c'"));
    // Booleans are read from more than one spelling: 'TRUE' in capitals here, and '0' for false in
    // the second row.
    EXPECT_EQ(at("flag", 1), Variant(true));
    // The trailing Z does not shift the time: the clock reading 10:20:30.250 is kept as written.
    EXPECT_EQ(at("at", 1), Variant::FromDateTime(Day(2019, 12, 1, 10, 20, 30, 250)));
    EXPECT_EQ(at("secret", 1), Variant("s"));
    // An absent attribute is Null, an empty one an empty text.
    EXPECT_TRUE(at("small", 2).IsNull());
    EXPECT_TRUE(at("amount", 2).IsNull());
    EXPECT_EQ(at("The Name", 2), Variant(""));
    EXPECT_EQ(at("flag", 2), Variant(false));
    EXPECT_EQ(at("at", 2), Variant::FromDateTime(Day(2019, 12, 2)));

    const RecordsetFields fields = rs.Fields();
    EXPECT_EQ(fields["amount"].Type(), adNumeric);
    EXPECT_EQ(fields["amount"].NumericScale(), 6);
    EXPECT_EQ(fields["amount"].Precision(), 18);
    EXPECT_EQ(fields["money"].Type(), adCurrency);
    // The sample gives no scale for this column; the 4 follows from the currency type.
    EXPECT_EQ(fields["money"].NumericScale(), 4);
    EXPECT_EQ(fields["The Name"].Type(), adVarChar);
    EXPECT_EQ(fields["The Name"].DefinedSize(), 20);
    EXPECT_EQ(fields["at"].Type(), adDBTimeStamp);
    // A string without a dbtype becomes the wide type, while dbtype 'str' on the column above
    // selects adVarChar.
    EXPECT_EQ(fields["secret"].Type(), adVarWChar);
    EXPECT_TRUE(fields["secret"].IsHidden());
    EXPECT_TRUE(fields["id"].IsKeyColumn());
    // Nullability is stated in two places: maybenull='false' on the datatype element clears the
    // flag for id, and nullable='true' on the attribute type sets it for amount.
    EXPECT_EQ(fields["id"].Attributes() & adFldIsNullable, 0);
    EXPECT_NE(fields["amount"].Attributes() & adFldIsNullable, 0);
}

// Flattens a record set (schema and every value with its kind) into one text.
QString Flatten(const Recordset& rs)
{
    // The schema comes first, then one line per row. Attributes are part of the text, so a lost
    // hidden, key or nullable flag shows up as a difference just as a changed value does.
    QString out;
    for (int c = 0; c < rs.FieldCount(); ++c) {
        const RecordsetField f = rs.Fields()[c];
        out += QStringLiteral("%1:%2/%3/%4/%5/%6;").arg(f.Name()).arg(f.Type()).arg(f.NumericScale()).arg(f.Precision())
                   .arg(f.DefinedSize()).arg(f.Attributes());
    }
    for (int p = 1; p <= rs.RecordCount(); ++p) {
        out += u'\n';
        for (int c = 0; c < rs.FieldCount(); ++c) {
            const Variant v = rs.ValueAt(c, p);
            // The kind is written before the text, so two values that print alike but differ in
            // type, such as the integer 1 and the text '1', do not compare equal.
            out += QStringLiteral("%1=%2|").arg(static_cast<int>(v.Type())).arg(v.ToString());
        }
    }
    return out;
}

// Reads the sample, writes it, and reads the result again. The written text need not match the
// sample, whose prefixes and layout differ, so the record sets are compared instead.
TEST(RecordSetXml, shouldReadBackWhatItWrites)
{
    const RecordSetLoadResult first = ReadRecordSetXml(std::string_view(kAllTypes));
    ASSERT_TRUE(first);
    const std::string written = WriteRecordSetXmlUtf8(*first.recordset);
    const RecordSetLoadResult second = ReadRecordSetXml(std::string_view(written));
    ASSERT_TRUE(second) << second.description.toStdString() << "\n" << written;
    EXPECT_EQ(Flatten(*second.recordset), Flatten(*first.recordset));
    // Writing what was read back must give the same bytes again, so nothing drifts from one save
    // to the next. The line after holds the QString writer to the same text as the UTF-8 one.
    EXPECT_EQ(WriteRecordSetXmlUtf8(*second.recordset), written);
    EXPECT_EQ(WriteRecordSetXml(*second.recordset), QString::fromStdString(written));
}

TEST(RecordSetXml, shouldRoundTripAwkwardTextsAndNames)
{
    RecordsetBuilder b;
    // A name with a blank and a leading digit cannot be an XML attribute name, so the row needs a
    // substitute and the real name goes into rs:name. The next column is really called c1, and a
    // substitute must not collide with it.
    b.AddField("1st col", adVarWChar);
    b.AddField("c1", adVarWChar);
    b.AddField("when", adDate);
    b.AddField("day", adDBDate);
    // XML turns raw tabs and line breaks inside an attribute value into blanks, so they survive
    // only if written as references. U+0001 is not a legal XML 1.0 character, and U+1F600 takes
    // two UTF-16 units but four UTF-8 bytes.
    const QString awkward = QString::fromUtf8("tab\tline\nret\r quote\" apos' amp& lt< 中文 ") + QChar(0x1) +
                            QString::fromUcs4(U"\U0001F600");
    // 6:00 on 1899-12-29 lies before day zero of the date type, where the stored number is
    // negative; the last column holds a whole day.
    b.AppendRow({awkward, "  spaced  ", Variant::FromDateTime(Day(1899, 12, 29, 6)), Variant::FromDateTime(Day(2019, 12, 1))});
    // Null stands beside an empty text here, since the two must stay apart after the round trip.
    b.AppendRow({Variant::Null(), "", Variant::Null(), Variant::Null()});
    auto rs = b.Finish();
    const QString xml = WriteRecordSetXml(*rs);
    EXPECT_TRUE(xml.contains("rs:name='1st col'"));
    // A whole day in an adDBDate column is written without a time part.
    EXPECT_TRUE(xml.contains("day='2019-12-01'"));
    const RecordSetLoadResult back = ReadRecordSetXml(xml);
    ASSERT_TRUE(back) << back.description.toStdString();
    EXPECT_EQ(Flatten(*back.recordset), Flatten(*rs));
    EXPECT_EQ(back.recordset->ValueAt(0, 1), Variant(awkward));
    EXPECT_EQ(back.recordset->ValueAt(1, 2), Variant(""));
}

// Long texts of Chinese, references and characters beyond the first plane, each kind at every
// place in turn: they read back as they were written.
TEST(RecordSetXml, shouldRoundTripLongTextsWithEveryKindOfCharacterAtEveryPlace)
{
    // The pattern is eight UTF-16 units long: two Chinese characters, an ampersand, a control
    // character, a surrogate pair, an apostrophe and a letter. They differ in UTF-8 length and in
    // whether they need escaping.
    const QString pattern = QStringLiteral("中文&") + QChar(0x1) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("'x");
    RecordsetBuilder b;
    b.AddField("text", adVarWChar);
    std::vector<QString> texts;
    for (int shift = 0; shift < pattern.size(); ++shift) {
        // A prefix of 0 to 7 letters moves every unit of the pattern through all eight offsets, so
        // each kind of character meets any fixed-size block boundary at a different place. The
        // texts run from 2400 to 2407 units.
        texts.push_back(QString(shift, QChar('a')) + pattern.repeated(300));
        b.AppendRow({texts.back()});
    }
    const std::string written = WriteRecordSetXmlUtf8(*b.Finish());
    const RecordSetLoadResult back = ReadRecordSetXml(std::string_view(written));
    ASSERT_TRUE(back) << back.description.toStdString();
    ASSERT_EQ(back.recordset->RecordCount(), static_cast<int>(texts.size()));
    for (size_t row = 0; row < texts.size(); ++row)
        EXPECT_EQ(back.recordset->ValueAt(0, static_cast<int>(row) + 1), Variant(texts[row])) << "row " << row;
}

// A U+FEFF in a value or a name is a character like any other, wherever it stands.
struct MarkCase {
    const char* name;
    // Serves both as the column name and as the value of the only row.
    QString text;
};

class ByteOrderMarkInText : public ::testing::TestWithParam<MarkCase> {};

// Text decoders commonly drop a leading U+FEFF as a byte order mark. The name travels through the
// schema and the value through a row, so both paths are checked.
TEST_P(ByteOrderMarkInText, shouldKeepTheCharacterInNamesAndValues)
{
    const QString& text = GetParam().text;
    RecordsetBuilder b;
    b.AddField(text, adVarWChar);
    b.AppendRow({text});
    const std::string written = WriteRecordSetXmlUtf8(*b.Finish());
    const RecordSetLoadResult back = ReadRecordSetXml(std::string_view(written));
    ASSERT_TRUE(back) << back.description.toStdString();
    EXPECT_EQ(back.recordset->Fields().Item(0).Name(), text);
    EXPECT_EQ(back.recordset->ValueAt(0, 1), Variant(text));
}

// Alone would come back empty if a leading mark were dropped, and Twice would come back with one
// mark left. The other cases put it behind ASCII or Chinese text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ByteOrderMarkInText,
    ::testing::Values(MarkCase{"Alone", QStringLiteral(u"\uFEFF")}, MarkCase{"Twice", QStringLiteral(u"\uFEFF\uFEFF")},
                      MarkCase{"AfterAscii", QStringLiteral(u"x\uFEFFy")}, MarkCase{"Last", QStringLiteral(u"x\uFEFF")},
                      MarkCase{"AfterOtherText", QStringLiteral(u"中\uFEFF")}),
    [](const auto& info) { return std::string(info.param.name); });

// The filter and the sort belong to the record set, not to the document, so the rows that come
// back are the filtered ones in sorted order.
TEST(RecordSetXml, shouldWriteTheCurrentViewOnly)
{
    auto rs = MakeSwitchRecords();
    rs->SetFilter("l_ztbh = 12");
    rs->SetSort("l_id DESC");
    const RecordSetLoadResult back = ReadRecordSetXml(WriteRecordSetXml(*rs));
    ASSERT_TRUE(back);
    EXPECT_EQ(Column(*back.recordset, "l_id"), "4,2,1");
    // A second column in the same order shows that whole rows were moved, not just the sort key.
    EXPECT_EQ(Column(*back.recordset, "VC_MAKER"), "-,Bob,ann");
}

// The row elements of a written record set, one per line.
std::string WrittenRows(const Recordset& recordset)
{
    // Relies on the writer ending the opening data tag with a line break: the tag has nine
    // characters and the break is the tenth, hence the 10. The result keeps each row's leading tab
    // and closing line break.
    const std::string xml = WriteRecordSetXmlUtf8(recordset);
    const size_t begin = xml.find("<rs:data>\n") + 10;
    return xml.substr(begin, xml.find("</rs:data>") - begin);
}

struct WrittenCase {
    const char* name;
    DataTypeEnum type;
    // Passed to AddField for every case; only the decimal case gives a scale other than 0.
    int scale;
    Variant value;
    // The expected element alone; the test adds the tab before it and the line break after it.
    std::string row;
};

class WrittenValue : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenValue, shouldWriteTheValueAsItsTypeSpellsIt)
{
    const WrittenCase& c = GetParam();
    RecordsetBuilder b;
    b.AddField("v", c.type, c.scale);
    b.AppendRow({c.value});
    EXPECT_EQ(WrittenRows(*b.Finish()), "\t" + c.row + "\n");
}

// Before day zero the whole part counts days backwards while the fraction still counts forward:
// -1.25 is one day before 1899-12-30, then a quarter day on, giving 1899-12-29T06:00. The smallest
// integer is spelled as a subtraction because 2147483648 does not fit an int. Bcd(-12345, 2) means
// -123.45.
INSTANTIATE_TEST_SUITE_P(
    Types, WrittenValue,
    ::testing::Values(
        WrittenCase{"SmallestInteger", adInteger, 0, Variant(-2147483647 - 1), "<z:row v='-2147483648'/>"},
        WrittenCase{"BigInteger", adBigInt, 0, Variant(9007199254740993LL), "<z:row v='9007199254740993'/>"},
        WrittenCase{"WholeDouble", adDouble, 0, Variant(-2250.0), "<z:row v='-2250'/>"},
        WrittenCase{"ShortestSingle", adSingle, 0, Variant(1.1), "<z:row v='1.1'/>"},
        WrittenCase{"Milliseconds", adDate, 0, Variant::FromDateTime(Day(2019, 12, 1, 10, 20, 30, 250)),
                    "<z:row v='2019-12-01T10:20:30.250'/>"},
        WrittenCase{"PaddedTime", adDate, 0, Variant::FromDateTime(Day(2019, 2, 3, 9, 5, 7)),
                    "<z:row v='2019-02-03T09:05:07'/>"},
        WrittenCase{"BeforeDayZero", adDate, 0, Variant::FromDateTime(-1.25), "<z:row v='1899-12-29T06:00:00'/>"},
        WrittenCase{"FirstYear", adDate, 0, Variant::FromDateTime(Day(100, 1, 1)), "<z:row v='0100-01-01T00:00:00'/>"},
        WrittenCase{"LastMoment", adDate, 0, Variant::FromDateTime(Day(9999, 12, 31, 23, 59, 59, 999)),
                    "<z:row v='9999-12-31T23:59:59.999'/>"},
        WrittenCase{"WholeDayOfDateColumn", adDBDate, 0, Variant::FromDateTime(Day(2019, 12, 1)), "<z:row v='2019-12-01'/>"},
        WrittenCase{"TimeOfDateColumn", adDBDate, 0, Variant::FromDateTime(Day(2019, 12, 1, 6)),
                    "<z:row v='2019-12-01T06:00:00'/>"},
        WrittenCase{"Boolean", adBoolean, 0, Variant(true), "<z:row v='True'/>"},
        WrittenCase{"Decimal", adNumeric, 2, Variant(Bcd(-12345, 2)), "<z:row v='-123.45'/>"},
        WrittenCase{"EscapedText", adVarWChar, 0, Variant("a&b'c"), "<z:row v='a&amp;b&apos;c'/>"},
        WrittenCase{"NullLeavesNoAttribute", adInteger, 0, Variant::Null(), "<z:row/>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordSetXml, shouldWriteRowsLongerThanAnyBuffer)
{
    // Given names and texts of thousands of characters around short values
    const std::string longName(3000, 'n');
    const QString longText(5000, QChar('t'));
    RecordsetBuilder b;
    b.AddField(QString::fromStdString(longName), adInteger);
    b.AddField("text", adVarWChar);
    b.AddField("at", adDate);
    // Forty short columns follow the long ones, so small writes come after large ones within the
    // same row.
    for (int i = 0; i < 40; ++i) b.AddField(QStringLiteral("f%1").arg(i), adDouble);
    std::vector<Variant> row{7, longText, Variant::FromDateTime(Day(2019, 12, 1, 10, 20, 30, 250))};
    // An eighth is exact in binary, so the expected text is simply the index followed by .125,
    // from 0.125 to 39.125.
    for (int i = 0; i < 40; ++i) row.push_back(Variant(i + 0.125));
    b.AppendRow(row);
    // The same row again: anything left over or lost after a row of more than 8000 characters
    // would show in the second copy.
    b.AppendRow(row);

    // When written, then every piece is in its place in both rows
    std::string expected = "\t<z:row " + longName + "='7' text='" + longText.toStdString() +
                           "' at='2019-12-01T10:20:30.250'";
    for (int i = 0; i < 40; ++i) expected += " f" + std::to_string(i) + "='" + std::to_string(i) + ".125'";
    expected += "/>\n";
    EXPECT_EQ(WrittenRows(*b.Finish()), expected + expected);
}

// Written in pieces, the text is the one written whole, cut where the pieces say; a refused
// piece ends the writing.
TEST(RecordSetXml, shouldWriteInPiecesTheTextItWritesWhole)
{
    const std::shared_ptr<Recordset> records = MakeSwitchRecords();
    const std::string whole = WriteRecordSetXmlUtf8(*records);
    // Size 0 must behave like 1, 97 cuts at places unrelated to the markup, and the last two are
    // exactly the text's length and twice that.
    for (const size_t pieceBytes : {size_t{0}, size_t{1}, size_t{97}, whole.size(), whole.size() * 2}) {
        SCOPED_TRACE(pieceBytes);
        std::string gathered;
        size_t largest = 0;
        int pieces = 0;
        EXPECT_TRUE(WriteRecordSetXmlPieces(*records, pieceBytes, [&](std::string_view piece) {
            gathered += piece;
            largest = std::max(largest, piece.size());
            ++pieces;
            return true;
        }));
        EXPECT_EQ(gathered, whole);
        // A piece ends as soon as it holds the size asked for, with at most one written run more.
        EXPECT_LE(largest, std::max<size_t>(pieceBytes, 1) + 1024);
        // When the size equals the whole length, the piece fills up on the last byte, and no empty
        // piece may follow it.
        if (pieceBytes >= whole.size()) EXPECT_EQ(pieces, 1);
    }
    int offered = 0;
    // The callback accepts two pieces and refuses the third. The writer must then return false
    // without calling again, which the count of exactly 3 confirms; this needs a text that fills
    // more than two pieces of 64 bytes.
    EXPECT_FALSE(WriteRecordSetXmlPieces(*records, 64, [&](std::string_view) { return ++offered < 3; }));
    EXPECT_EQ(offered, 3);
}

// Pieces offered after the end are refused and change nothing of what was read.
TEST(RecordSetXml, shouldKeepWhatItReadInPiecesWhenMoreComesAfterTheEnd)
{
    const std::string text = WriteRecordSetXmlUtf8(*MakeSwitchRecords());
    RecordSetXmlStream stream;
    ASSERT_TRUE(stream.Append(text));
    ASSERT_TRUE(stream.Finish());
    // Refusing input after the end is not a failure of the reading: Finish can be called again and
    // still succeeds, Stopped stays false, and the record set can still be taken.
    EXPECT_FALSE(stream.Append("<junk/>"));
    EXPECT_TRUE(stream.Finish());
    EXPECT_FALSE(stream.Stopped());
    const std::shared_ptr<Recordset> records = stream.TakeRecordset();
    ASSERT_TRUE(records);
    // Writing the taken records again compares schema and rows at once with the text that was
    // read.
    EXPECT_EQ(WriteRecordSetXmlUtf8(*records), text);
}

// With no rows, the column must still come back from the schema alone.
TEST(RecordSetXml, shouldReadAnEmptyRecordSet)
{
    RecordsetBuilder b;
    b.AddField("a", adInteger);
    const RecordSetLoadResult back = ReadRecordSetXml(WriteRecordSetXmlUtf8(*b.Finish()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.recordset->RecordCount(), 0);
    EXPECT_EQ(back.recordset->FieldCount(), 1);
}

}  // namespace

namespace {

// A one-column document whose root declares `extra` more prefixes p0, p1, ... (all bound to the
// row namespace) before the usual ones, whose data element declares DATADECLARATIONS, and whose
// rows are written with ROWPREFIX.
std::string WithDeclarations(int extra, const std::string& dataDeclarations, const std::string& rowPrefix)
{
    std::string text = "<xml";
    // Names run from p0 to one below the count: with 40 extra, p39 is the last one declared and
    // p40 is unknown.
    for (int i = 0; i < extra; ++i) text += " xmlns:p" + std::to_string(i) + "='#RowsetSchema'";
    text += " xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
            " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
            "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
            "<s:AttributeType name='a'><s:datatype dt:type='int'/></s:AttributeType>"
            "</s:ElementType></s:Schema><rs:data" + dataDeclarations + ">";
    // The three rows carry a='0' to a='2'; the prefix test expects this count whenever the reading
    // succeeds.
    for (int i = 0; i < 3; ++i) text += "<" + rowPrefix + ":row a='" + std::to_string(i) + "'/>";
    return text + "</rs:data></xml>";
}

struct PrefixCase {
    const char* name;
    std::string text;
    // The status expected from the reader; the row count is checked only when a record set was
    // produced.
    RecordSetLoadStatus status;
};

class RecordSetXmlPrefixes : public ::testing::TestWithParam<PrefixCase> {};

// Rows are known by the namespace their prefix is bound to where they stand, however many
// declarations the elements around them carry.
TEST_P(RecordSetXmlPrefixes, shouldResolveEachPrefixInItsScope)
{
    const PrefixCase& c = GetParam();
    const RecordSetLoadResult result = ReadRecordSetXml(std::string_view(c.text));
    EXPECT_EQ(result.status, c.status) << result.description.toStdString();
    if (result)
        EXPECT_EQ(result.recordset->RecordCount(), 3);
}

// p33 is bound far down a long list of declarations, and p40 is not bound at all. Rebinding p7 on
// the data element hides the root's binding, so its rows are no longer rows. In the last case s
// means the schema namespace at the root but the row namespace inside the data element, so s:row
// is read as a row.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordSetXmlPrefixes,
    ::testing::Values(PrefixCase{"UsualPrefix", WithDeclarations(0, "", "z"), RecordSetLoadStatus::Ok},
                      PrefixCase{"ManyDeclarationsRowsWithALateOne", WithDeclarations(40, "", "p33"), RecordSetLoadStatus::Ok},
                      PrefixCase{"UndeclaredPrefix", WithDeclarations(40, "", "p40"), RecordSetLoadStatus::NotARowset},
                      PrefixCase{"NearerDeclarationWins", WithDeclarations(40, " xmlns:p7='urn:other'", "p7"),
                                 RecordSetLoadStatus::NotARowset},
                      PrefixCase{"NearerDeclarationBindsTheRows",
                                 WithDeclarations(0, " xmlns:s='#RowsetSchema'", "s"), RecordSetLoadStatus::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
