// Bad record-set documents: no record set, and a status, a place and a one-line reason.
#include "RecordSetXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

// Wraps the two fragments in a complete envelope, so that a case built with it departs from a good
// document just in the fragment it passes. The prefixes s, dt, rs and z are declared here and can
// be used in both fragments.
std::string Document(const std::string& columns, const std::string& rows)
{
    return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
           " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
           "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>" +
           columns + "</s:ElementType></s:Schema><rs:data>" + rows + "</rs:data></xml>";
}

std::string Column(const std::string& name, const std::string& datatype)
{
    // The name and the attributes are inserted without escaping, which lets cases pass markup such
    // as &apos; or &#0; as part of a column name.
    return "<s:AttributeType name='" + name + "'><s:datatype " + datatype + "/></s:AttributeType>";
}

// Both columns are called a, so the same row text fits either. These constants must stay above
// kGood: objects at namespace scope in one file are initialised in the order of their definitions,
// and kGood is built from kIntColumn.
const std::string kIntColumn = Column("a", "dt:type='int'");
const std::string kTextColumn = Column("a", "dt:type='string'");

// `depth` elements, each inside the one before.
std::string Nested(int depth)
{
    // Two plain loops build the text, so even the 200000 levels used below need no recursion here.
    // A reader that called itself once for each level could run out of stack on such a text; the
    // expected outcome is an ordinary NotARowset.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

struct BadCase {
    const char* name;
    // A std::string and not a char pointer, since some cases contain NUL bytes that must reach the
    // reader.
    std::string text;
    // Broken XML, sound XML that isn't a row set, and a bad value in a sound row set are told
    // apart by status.
    RecordSetLoadStatus status;
    const char* at;   // the text found at the reported offset, or nullptr
};

class BadDocument : public ::testing::TestWithParam<BadCase> {};

// Faults of encoding get the same status as broken markup. &#57343; is U+DFFF and the bytes ED A0
// 80 would spell U+D800; both are surrogates and no characters. E4 B8 are the first two bytes of a
// three-byte sequence, C0 AF spells a slash in two bytes where one is enough, and E9 is a letter
// in Latin-1 but a lead byte in UTF-8. The offset then points at the first byte of the faulty
// sequence, or at the ampersand of the reference.
TEST_P(BadDocument, shouldGiveNoRecordSetAndAReason)
{
    const BadCase& c = GetParam();
    // The string_view overload reads UTF-8 bytes, so the offset is a byte index into c.text.
    const RecordSetLoadResult result = ReadRecordSetXml(std::string_view(c.text));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.recordset, nullptr);
    EXPECT_EQ(result.status, c.status) << result.description.toStdString();
    EXPECT_FALSE(result.description.isEmpty());
    // The reason has to stay on one line even where the document's own text has a part in it.
    EXPECT_FALSE(result.description.contains(u'\n'));
    EXPECT_GE(result.offset, 0);
    // The offset may equal the size, for a fault found at the very end, as in a document cut
    // short.
    EXPECT_LE(result.offset, static_cast<std::ptrdiff_t>(c.text.size()));
    if (c.at) {
        // Some expected texts run on past the value, such as "x'" with its closing quote, which
        // ties the offset to the bad value and not to another x in the document.
        EXPECT_EQ(c.text.substr(static_cast<size_t>(result.offset), std::strlen(c.at)), c.at);
    }
}

using S = RecordSetLoadStatus;

// The valid document that other cases spoil. Cutting its last 12 characters removes </xml> and the
// end of </rs:data>, leaving "</rs"; appending a second root or two bytes of a character spoils it
// after its end.
const std::string kGood = Document(kIntColumn, "<z:row a='1'/>");

INSTANTIATE_TEST_SUITE_P(
    Documents, BadDocument,
    ::testing::Values(
        BadCase{"Empty", "", S::MalformedXml, nullptr},
        BadCase{"Truncated", kGood.substr(0, kGood.size() - 12), S::MalformedXml, nullptr},
        BadCase{"UnclosedAttribute", Document(kIntColumn, "<z:row a='1/>"), S::MalformedXml, nullptr},
        BadCase{"TwoRoots", kGood + "<xml/>", S::MalformedXml, nullptr},
        BadCase{"WrongRoot", "<root/>", S::NotARowset, nullptr},
        BadCase{"SchemaInOtherNamespace",
                "<xml xmlns:s='urn:other' xmlns:rs='urn:schemas-microsoft-com:rowset'><s:Schema id='RowsetSchema'/>"
                "<rs:data/></xml>",
                S::NotARowset, nullptr},
        BadCase{"RowsInOtherNamespace", Document(kIntColumn, "<q:row xmlns:q='urn:x' a='1'/>"), S::NotARowset, nullptr},
        BadCase{"NoData",
                "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'><s:Schema id='RowsetSchema'>"
                "<s:ElementType name='row'/></s:Schema></xml>",
                S::NotARowset, nullptr},
        BadCase{"OtherElementInData", Document(kIntColumn, "<z:other a='1'/>"), S::NotARowset, "z:other"},
        BadCase{"ColumnWithoutName", Document("<s:AttributeType><s:datatype dt:type='int'/></s:AttributeType>", ""),
                S::NotARowset, nullptr},
        BadCase{"SchemaFlagNotBoolean",
                Document("<s:AttributeType name='a' rs:nullable='maybe'><s:datatype dt:type='int'/></s:AttributeType>", ""),
                S::NotARowset, "maybe"},
        BadCase{"UnknownType", Document(Column("a", "dt:type='bin.hex'"), ""), S::UnknownType, "bin.hex"},
        BadCase{"UnknownDbType", Document(Column("a", "dt:type='number' rs:dbtype='weird'"), ""), S::UnknownType, nullptr},
        BadCase{"NoType", Document("<s:AttributeType name='a'/>", ""), S::UnknownType, nullptr},
        BadCase{"DuplicateField", Document(kIntColumn + Column("A", "dt:type='int'"), ""), S::DuplicateField, nullptr},
        BadCase{"DuplicateThroughAlias",
                Document(kIntColumn + "<s:AttributeType name='c2' rs:name='a'><s:datatype dt:type='int'/></s:AttributeType>", ""),
                S::DuplicateField, nullptr},
        BadCase{"UnknownAttribute", Document(kIntColumn, "<z:row a='1' zz='2'/>"), S::UnknownAttribute, "zz"},
        BadCase{"AttributeTwice", Document(kIntColumn, "<z:row a='1' a='2'/>"), S::MalformedXml, nullptr},
        BadCase{"NotAnInteger", Document(kIntColumn, "<z:row a='abc'/>"), S::BadValue, "abc'"},
        BadCase{"EmptyInteger", Document(kIntColumn, "<z:row a=''/>"), S::BadValue, nullptr},
        BadCase{"IntegerWithSpace", Document(kIntColumn, "<z:row a=' 1'/>"), S::BadValue, nullptr},
        BadCase{"IntegerOverflow", Document(kIntColumn, "<z:row a='2147483648'/>"), S::BadValue, "2147483648"},
        BadCase{"SmallintOverflow", Document(Column("a", "dt:type='i2'"), "<z:row a='40000'/>"), S::BadValue, "40000"},
        BadCase{"BigintOverflow", Document(Column("a", "dt:type='i8'"), "<z:row a='99999999999999999999'/>"), S::BadValue, nullptr},
        BadCase{"FloatNotFinite", Document(Column("a", "dt:type='float'"), "<z:row a='1e999'/>"), S::BadValue, nullptr},
        BadCase{"FloatNan", Document(Column("a", "dt:type='float'"), "<z:row a='nan'/>"), S::BadValue, nullptr},
        BadCase{"DecimalTooManyDigits",
                Document(Column("a", "dt:type='number' rs:dbtype='numeric' rs:scale='0'"), "<z:row a='" + std::string(40, '9') + "'/>"),
                S::BadValue, nullptr},
        BadCase{"DecimalBeyondScale", Document(Column("a", "dt:type='number' rs:dbtype='numeric' rs:scale='2'"), "<z:row a='1.005'/>"),
                S::BadValue, "1.005"},
        BadCase{"DecimalWithExponent", Document(Column("a", "dt:type='number' rs:scale='2'"), "<z:row a='1e3'/>"), S::BadValue, nullptr},
        BadCase{"DateOutOfRange", Document(Column("a", "dt:type='dateTime'"), "<z:row a='2019-13-01T00:00:00'/>"), S::BadValue, nullptr},
        BadCase{"DateWithSpace", Document(Column("a", "dt:type='dateTime'"), "<z:row a='2019-12-01 10:00:00'/>"), S::BadValue, nullptr},
        BadCase{"DateWithOffset", Document(Column("a", "dt:type='dateTime'"), "<z:row a='2019-12-01T10:00:00+08:00'/>"), S::BadValue, nullptr},
        BadCase{"TimeOutOfRange", Document(Column("a", "dt:type='dateTime'"), "<z:row a='2019-12-01T24:00:00'/>"), S::BadValue, nullptr},
        BadCase{"BooleanWord", Document(Column("a", "dt:type='boolean'"), "<z:row a='yes'/>"), S::BadValue, "yes"},
        BadCase{"TextTooLong", Document(Column("a", "dt:type='string' dt:maxLength='3'"), "<z:row a='abcd'/>"), S::BadValue, "abcd"},
        BadCase{"SecondRowBad", Document(kIntColumn, "<z:row a='1'/><z:row a='x'/>"), S::BadValue, "x'"},
        BadCase{"NulInDeclaration", "<?xml version='1.0'\0?>"s + kGood, S::MalformedXml, nullptr},
        BadCase{"NulInCommentBeforeRoot", "<!-- \0 -->"s + kGood, S::MalformedXml, nullptr},
        BadCase{"NulInCommentBetweenRows", Document(kIntColumn, "<z:row a='1'/><!-- \0 --><z:row a='2'/>"s), S::MalformedXml,
                nullptr},
        BadCase{"NulInValue", Document(kIntColumn, "<z:row a='1\0'/>"s), S::MalformedXml, nullptr},
        BadCase{"ColumnNameAQuote", Document(Column("&apos;", "dt:type='int'"), ""), S::NotARowset, "&apos;"},
        BadCase{"ColumnNameWithBlank", Document(Column("a b", "dt:type='int'"), ""), S::NotARowset, "a b"},
        BadCase{"ColumnNameStartingWithDigit", Document(Column("1st", "dt:type='int'"), ""), S::NotARowset, "1st"},
        BadCase{"ColumnNameWithPrefix", Document(Column("p:a", "dt:type='int'"), ""), S::NotARowset, "p:a"},
        BadCase{"ColumnNameANamespaceDeclaration", Document(Column("xmlns", "dt:type='int'"), ""), S::NotARowset, "xmlns"},
        BadCase{"NestedDeeperThanTheStackHolds", Document(Nested(200000), ""), S::NotARowset, nullptr},
        BadCase{"ReferenceToNul", Document(kTextColumn, "<z:row a='ab&#0;cd'/>"), S::MalformedXml, "&#0;"},
        BadCase{"HexReferenceToNul", Document(kTextColumn, "<z:row a='ab&#x00;cd'/>"), S::MalformedXml, "&#x00;"},
        BadCase{"ReferenceToLoneHighSurrogate", Document(kTextColumn, "<z:row a='&#xD800;'/>"), S::MalformedXml, "&#xD800;"},
        BadCase{"DecimalReferenceToLowSurrogate", Document(kTextColumn, "<z:row a='&#57343;'/>"), S::MalformedXml, "&#57343;"},
        BadCase{"ReferenceBeyondUnicode", Document(kTextColumn, "<z:row a='&#x110000;'/>"), S::MalformedXml, "&#x110000;"},
        BadCase{"ReferenceToNulInAColumnName", Document(Column("a&#0;", "dt:type='int'"), ""), S::MalformedXml, "&#0;"},
        BadCase{"BytesOfAnEncodedSurrogate", Document(kTextColumn, "<z:row a='x\xED\xA0\x80'/>"), S::MalformedXml, "\xED"},
        BadCase{"LeadByteWithoutContinuation", Document(kTextColumn, "<z:row a='\xE4\xB8'/>"), S::MalformedXml, "\xE4"},
        BadCase{"OverlongSlash", Document(kTextColumn, "<z:row a='\xC0\xAF'/>"), S::MalformedXml, "\xC0"},
        BadCase{"LatinOneByte", Document(kTextColumn, "<z:row a='caf\xE9'/>"), S::MalformedXml, "\xE9"},
        BadCase{"CutInsideTheLastCharacter", kGood + "\xE4\xB8", S::MalformedXml, "\xE4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text given as characters: the reported offset counts characters up to the fault.
struct TextCase {
    const char* name;
    QString before;   // put ahead of the document
    QString value;    // the first field's value in the bad row
};

class BadText : public ::testing::TestWithParam<TextCase> {};

// The QString overload must report an offset in the caller's characters, not in UTF-8 bytes. Four
// Chinese characters take 12 bytes, so a byte offset would land 8 places too far. A byte order
// mark is one character but three bytes, and it counts both ahead of the document and inside a
// value.
TEST_P(BadText, shouldCountCharactersUpToTheFault)
{
    const TextCase& c = GetParam();
    // Column a takes the wide text and is valid; the fault is "bad" in the integer column b, which
    // stands after it in the same row.
    const QString text = c.before + QString::fromStdString(Document(Column("a", "dt:type='string'") + Column("b", "dt:type='int'"),
                                                                    "<z:row a='" + c.value.toStdString() + "' b='bad'/>"));
    const RecordSetLoadResult result = ReadRecordSetXml(text);
    // Stops here on any other status, since the offset would then belong to a different fault.
    ASSERT_EQ(result.status, RecordSetLoadStatus::BadValue);
    EXPECT_EQ(text.mid(result.offset, 3), "bad");
}

INSTANTIATE_TEST_SUITE_P(Texts, BadText,
                         ::testing::Values(TextCase{"WideCharactersBefore", QString(), QStringLiteral(u"中文中文")},
                                           TextCase{"ByteOrderMarkFirst", QStringLiteral(u"\uFEFF"), QStringLiteral(u"\uFEFF")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadDocument, shouldNotExpandEntitiesOfADocumentType)
{
    // The document type itself is accepted and the load succeeds. The reference stays in the value
    // as the three characters &e;, so nothing of the file named in the entity gets in.
    const std::string text = "<!DOCTYPE xml [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>" +
                             Document(Column("a", "dt:type='string'"), "<z:row a='&e;'/>");
    const RecordSetLoadResult result = ReadRecordSetXml(std::string_view(text));
    ASSERT_TRUE(result) << result.description.toStdString();
    // Columns count from 0 and rows from 1: this is the first field of the first row.
    EXPECT_EQ(result.recordset->ValueAt(0, 1).ToString(), "&e;");
}

// A reference in a comment is plain text, and references to characters XML carries are read.
TEST(BadDocument, shouldReadReferencesOnlyWhereTheyAreMarkup)
{
    // &#0; and &#xD800; would make the document malformed inside a value, but both stand in
    // comments here, one before the root and one between the rows' tags. In the value, hexadecimal
    // 4E2D and decimal 25991 (hexadecimal 6587) give the two Chinese characters.
    const std::string text = "<!-- &#0; -->" + Document(kTextColumn, "<!-- &#xD800; --><z:row a='&#x4E2D;&#25991;&#x1F600;'/>");
    const RecordSetLoadResult result = ReadRecordSetXml(std::string_view(text));
    ASSERT_TRUE(result) << result.description.toStdString();
    // U+1F600 lies beyond 16 bits, so the QString holds it as a surrogate pair. The pair is right
    // as the result of one reference, while a reference to half of it is refused.
    EXPECT_EQ(result.recordset->ValueAt(0, 1).ToString(), QStringLiteral(u"中文\U0001F600"));
}

}  // namespace
