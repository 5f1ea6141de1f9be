// The fast scanner and the full parser of record-set XML read every document alike; the
// scanner takes the plain documents writers produce and leaves the rest to the parser. Read in
// pieces, the same documents give the same rows, and whatever the scanner leaves stops the
// piecewise reader, so that the text is read whole.
#include "RecordSetXmlReader_p.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const std::string kHead =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
    " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
    "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
    "<s:AttributeType name='a'><s:datatype dt:type='int'/></s:AttributeType>"
    "<s:AttributeType name='t'><s:datatype dt:type='string'/></s:AttributeType>"
    "</s:ElementType></s:Schema>";

std::string WithRows(const std::string& rows) { return kHead + "<rs:data>" + rows + "</rs:data></xml>"; }

// `depth` elements, each inside the one before.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

struct ReaderCase {
    const char* name;
    std::string text;
    bool scanned;   // the fast scanner reads it itself
    bool notUtf8 = false;   // the reader refuses it before either scanner sees it
};

class Readers : public ::testing::TestWithParam<ReaderCase> {};

QString Render(const RecordSetLoadResult& r)
{
    QString out = QStringLiteral("%1@%2:%3").arg(static_cast<int>(r.status)).arg(r.offset).arg(r.description);
    if (r.recordset) {
        for (int p = 1; p <= r.recordset->RecordCount(); ++p) {
            out += u'\n';
            for (int c = 0; c < r.recordset->FieldCount(); ++c) {
                const Variant v = r.recordset->ValueAt(c, p);
                out += (v.IsNull() ? QStringLiteral("<null>") : v.ToString()) + u'|';
            }
        }
    }
    return out;
}

// The same document with 600 plain rows first, so that what the case is about comes long after
// the head, where the piecewise reader reads rows as they come and keeps only a cut row; a
// document of another shape stays as it is.
std::string AfterManyRows(const std::string& text)
{
    const size_t data = text.find("<rs:data>");
    if (text.rfind(kHead, 0) != 0 || data == std::string::npos) return text;
    std::string filler;
    for (int i = 0; i < 600; ++i) filler += "\n\t<z:row a='" + std::to_string(i * 7 + 500000) + "' t='\xE5\xBC\xA0&amp;" + std::to_string(i) + "'/>";
    return text.substr(0, data + 9) + filler + text.substr(data + 9);
}

void CheckReaders(const ReaderCase& c)
{
    std::string forScanner = c.text;
    RecordSetLoadResult scanned;
    EXPECT_EQ(ScanRecordSetXml(forScanner.data(), forScanner.size(), scanned), c.scanned);
    std::string forParser = c.text;
    const RecordSetLoadResult parsed = ParseRecordSetXml(forParser.data(), forParser.size());
    const RecordSetLoadResult read = ReadRecordSetXml(std::string_view(c.text));
    if (c.notUtf8) {
        EXPECT_EQ(read.status, RecordSetLoadStatus::MalformedXml);
    } else {
        EXPECT_EQ(Render(read), Render(parsed));
    }
    if (c.scanned) {
        EXPECT_EQ(Render(scanned), Render(parsed));
    }
    // Pieces of one byte cut every name, value, reference and tag; seven and 64 cut them at
    // other places; the whole text comes as one piece.
    const bool readAlone = c.scanned && !c.notUtf8;
    for (const size_t pieceSize : {size_t{1}, size_t{7}, size_t{64}, c.text.size() + 1}) {
        SCOPED_TRACE(pieceSize);
        RecordSetXmlStream stream;
        // Hints only reserve room: a wrong one reads the same rows.
        if (pieceSize == 7) stream.ExpectRows(3);
        if (pieceSize == 64) stream.ExpectBytes(c.text.size());
        bool taken = true;
        for (size_t at = 0; at < c.text.size() && taken; at += pieceSize)
            taken = stream.Append(std::string_view(c.text).substr(at, pieceSize));
        const bool read = taken && stream.Finish();
        EXPECT_EQ(read, readAlone);
        EXPECT_EQ(stream.Stopped(), !read);
        if (read) {
            RecordSetLoadResult streamed;
            streamed.recordset = stream.TakeRecordset();
            ASSERT_TRUE(streamed.recordset);
            EXPECT_EQ(Render(streamed), Render(parsed));
        }
    }
}

TEST_P(Readers, shouldAgree)
{
    CheckReaders(GetParam());
}

TEST_P(Readers, shouldAgreeWhenTheCaseComesAfterManyRows)
{
    ReaderCase late = GetParam();
    late.text = AfterManyRows(late.text);
    CheckReaders(late);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Readers,
    ::testing::Values(
        ReaderCase{"Plain", WithRows("<z:row a='1' t='x'/><z:row a='2'/>"), true},
        ReaderCase{"DeclarationCommentsAndBlanks",
                   "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<!-- saved -->\n" +
                       WithRows("\n\t<z:row a='1'/>\n<!-- between -->\n\t<z:row a=\"2\" t=\"q\"/>\n") + "\n<!-- end -->\n",
                   true},
        ReaderCase{"EmptyData", kHead + "<rs:data/></xml>", true},
        ReaderCase{"EmptyDataWithEndTag", kHead + "<rs:data>\n</rs:data></xml>", true},
        // A head longer than the first try reads it, before data that ends at once.
        ReaderCase{"LongCommentBeforeEmptyData", "<!--" + std::string(20000, 'c') + "-->" + kHead + "<rs:data/></xml>", true},
        ReaderCase{"RowWithEndTag", WithRows("<z:row a='1'></z:row><z:row a='2' >  </z:row>"), true},
        ReaderCase{"ReferencesAndLineBreaks", WithRows("<z:row t='&lt;&amp;&#x4E2D;&#25991;&quot;\r\n\tx'/>"), true},
        ReaderCase{"OtherPrefixes",
                   "<xml xmlns:q='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:d='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                   " xmlns:r='urn:schemas-microsoft-com:rowset' xmlns:w='#RowsetSchema'><q:Schema id='RowsetSchema'>"
                   "<q:ElementType name='row'><q:AttributeType name='a'><q:datatype d:type='int'/></q:AttributeType>"
                   "</q:ElementType></q:Schema><r:data><w:row a='5'/></r:data></xml>",
                   true},
        ReaderCase{"ColumnNamesOfAnyValidSpelling",
                   "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                   " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
                   "<s:ElementType name='row'><s:AttributeType name='xmlDate'><s:datatype dt:type='int'/></s:AttributeType>"
                   "<s:AttributeType name='\xE5\x88\x97_1-a.b'><s:datatype dt:type='string'/></s:AttributeType>"
                   "</s:ElementType></s:Schema><rs:data><z:row xmlDate='7' \xE5\x88\x97_1-a.b='x'/></rs:data></xml>",
                   true},
        ReaderCase{"DocumentType", "<!DOCTYPE xml>" + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"TextBetweenRows", WithRows("<z:row a='1'/>text<z:row a='2'/>"), false},
        ReaderCase{"CDataInData", WithRows("<![CDATA[x]]><z:row a='1'/>"), false},
        ReaderCase{"ProcessingInstruction", WithRows("<?pi x?><z:row a='1'/>"), false},
        ReaderCase{"UnknownEntity", WithRows("<z:row t='&nbsp;'/>"), false},
        ReaderCase{"LessThanInValue", WithRows("<z:row t='a<b'/>"), false},
        ReaderCase{"RowWithChild", WithRows("<z:row a='1'><z:row a='2'/></z:row>"), false},
        ReaderCase{"Truncated", WithRows("<z:row a='1'/>").substr(0, kHead.size() + 20), false},
        ReaderCase{"MismatchedEndTag", kHead + "<rs:data><z:row a='1'/></rs:dat></xml>", false},
        ReaderCase{"BadValue", WithRows("<z:row a='1'/><z:row a='x'/>"), false},
        ReaderCase{"UnknownAttribute", WithRows("<z:row b='1'/>"), false},
        ReaderCase{"AttributesNotSeparated", WithRows("<z:row a='1't='x'/>"), false},
        ReaderCase{"DataBeforeSchema",
                   "<xml xmlns:rs='urn:schemas-microsoft-com:rowset'><rs:data/></xml>", false},
        // The parser stops at a NUL byte, so the scanner leaves every document holding one.
        ReaderCase{"NulInDeclaration", "<?xml version='1.0'\0?>"s + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"NulAfterBom", "\xEF\xBB\xBF\0"s + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"NulInCommentBeforeRoot", "<!-- \0 -->"s + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"NulInCommentInSchema",
                   kHead.substr(0, kHead.size() - 11) + "<!-- \0 -->"s + kHead.substr(kHead.size() - 11) +
                       "<rs:data><z:row a='1'/></rs:data></xml>",
                   false},
        ReaderCase{"NulInCommentBetweenRows", WithRows("<z:row a='1'/><!-- \0 --><z:row a='2'/>"s), false},
        ReaderCase{"NulInCommentAfterRoot", WithRows("<z:row a='1'/>") + "<!-- \0 -->"s, false},
        ReaderCase{"NulAfterRoot", WithRows("<z:row a='1'/>") + "\0<junk"s, false},
        ReaderCase{"NulBetweenRows", WithRows("<z:row a='1'/>\0<z:row a='2'/>"s), false},
        ReaderCase{"NulInElementName", WithRows("<z:ro\0w a='1'/>"s), false},
        ReaderCase{"NulInAttributeName", WithRows("<z:row a\0='1'/>"s), false},
        ReaderCase{"NulInValue", WithRows("<z:row t='a\0b'/>"s), false},
        ReaderCase{"NulInReference", WithRows("<z:row t='&#6\0;'/>"s), false},
        ReaderCase{"NulInEndTag", kHead + "<rs:data><z:row a='1'/></rs:da\0ta></xml>"s, false},
        // Any other byte the parser takes in a declaration or a comment, and so does the scanner.
        ReaderCase{"ControlAndHighBytesInDeclarationAndComments",
                   "<?xml version='1.0' \x01\x7F\xFF?><!-- \x02\xC0 -->" + WithRows("<z:row a='1'/><!-- \x1F -->"), true, true},
        ReaderCase{"DoubleDashInComment", "<!-- a -- b -->" + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"SecondBom", "\xEF\xBB\xBF\xEF\xBB\xBF" + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"DeclarationAfterComment", "<!-- c --><?xml version='1.0'?>" + WithRows("<z:row a='1'/>"), false},
        ReaderCase{"NestedDeeperThanTheStackHolds", "<xml>" + Nested(200000) + "</xml>", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
