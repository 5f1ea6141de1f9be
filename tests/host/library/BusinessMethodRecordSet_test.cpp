// BussinessMethodRecordSet: the record set of a business method read while its data arrives in
// pieces, or from the whole data when the connection hands it whole, through scripted
// connections.
#include "BusinessMethod.h"
#include "CollectingDataSink.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "ScriptedServerConnection.h"
#include "XmlToRecordSet.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString List = QStringLiteral("Quorvantelix_list");
const QString Request = QStringLiteral("<Params FundID=\"12\"/>");

// Switch-like records, many enough that the text spans a good number of pieces.
QByteArray SwitchRecordsXml(int rows)
{
    RecordsetBuilder b;
    RecordsetColumn key{QStringLiteral("l_id"), adInteger};
    // Marks l_id as the key column, so that this property too has to survive writing and reading.
    key.keyColumn = true;
    b.AddField(key);
    b.AddField(QStringLiteral("d_qhrq"), adDate);
    b.AddField(QStringLiteral("VC_MAKER"), adVarWChar, 0, 0, 32);
    // Keys go up by 7 from 500000, and the dates repeat after 400 rows. Two rows in three carry &,
    // < and > in the name, which XML has to escape, so a cut between pieces can also fall inside
    // an escape.
    for (int i = 0; i < rows; ++i)
        b.AppendRow({Variant(500000 + 7 * i), Variant::FromDateTime(43800 + i % 400),
                     Variant(i % 3 ? QStringLiteral("张会计&<%1>").arg(i) : QStringLiteral("李复核"))});
    return WriteRecordSetXmlBytes(*b.Finish());
}

// A text the piecewise reader leaves to the whole-text reader (a CDATA section among the rows),
// though it is a sound record set.
QByteArray WithCData(const QByteArray& xml)
{
    QByteArray text = xml;
    // Set in just before the closing tag, so that ordinary rows come first and the reader has
    // already taken pieces when it meets the section.
    text.insert(text.lastIndexOf("</rs:data>"), "<![CDATA[ ]]>");
    return text;
}

// The view owns nothing: the bytes must outlive it. A temporary may be passed only where the view
// is used up within the same expression, as with xml.mid in the call of Take.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

class RecordSetCall : public ::testing::Test {
protected:
    ScriptedServerConnection server;
    const QByteArray xml = SwitchRecordsXml(2000);
    std::shared_ptr<Recordset> records;
    // Both texts start as "stale", so a test that finds them empty knows the call cleared them.
    QString reason = QStringLiteral("stale");
    QString message = QStringLiteral("stale");

    int Run() { return BussinessMethodRecordSet(List, Request, records, reason, message); }
};

TEST_F(RecordSetCall, shouldReadTheRecordsFromThePiecesAsTheyCome)
{
    int piecesBeforeTheEnd = 0;
    server.onCallWithDataSink = [&](const QString&, const QString&, IAnswerDataSink& sink) {
        sink.Expect(2000, 0);
        // The cuts pay no heed to tags or values, so the reader must carry a half-read tag over to
        // the next piece. The last piece is simply shorter.
        for (qsizetype at = 0; at < xml.size(); at += 999) {
            EXPECT_TRUE(sink.Take(View(xml.mid(at, 999))));
            ++piecesBeforeTheEnd;
        }
        EXPECT_TRUE(sink.End());
        // The answer's own data is left empty, so the records can have come from the pieces alone.
        // The code 2 shows that a positive code is a success and is handed through.
        return BusinessResult{2, QByteArray(), QStringLiteral("完成")};
    };
    EXPECT_EQ(Run(), 2);
    EXPECT_GT(piecesBeforeTheEnd, 10);
    ASSERT_TRUE(records);
    // Writing the records again and comparing the bytes checks fields, rows and escapes in one go.
    EXPECT_EQ(WriteRecordSetXmlBytes(*records), xml);
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(message, QStringLiteral("完成"));
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls[0], qMakePair(List, Request));
}

TEST_F(RecordSetCall, shouldReadTheWholeDataOfAConnectionThatHandsNoPieces)
{
    // Only the handler for whole answers is set, so the sink sees no piece and the records have to
    // come from the answer's data.
    server.onCall = [&](const QString&, const QString&) { return BusinessResult{0, xml, QString()}; };
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(records);
    EXPECT_EQ(WriteRecordSetXmlBytes(*records), xml);
}

TEST_F(RecordSetCall, shouldEndTheDataForAConnectionThatHandsEveryPieceButNoEnd)
{
    server.onCallWithDataSink = [&](const QString&, const QString&, IAnswerDataSink& sink) {
        // The single piece is the whole text, but End is not called; the caller has to end the
        // data itself before it can hand out the records.
        sink.Take(View(xml));
        return BusinessResult{};
    };
    Run();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->RecordCount(), 2000);
}

// When the pieces stop, the connection answers the data whole, and that is read as XmlToRecordSet
// reads it: a sound text the piecewise reader leaves gives its records, a faulty one the same
// reason.
TEST_F(RecordSetCall, shouldReadTheWholeDataWhenThePiecesStop)
{
    const QByteArray truncated = xml.left(xml.size() - 30);
    // Three reasons to stop: a sound text with a CDATA section, one that lacks its last 30 bytes,
    // and well-formed XML that is no record set. Only the first gives records in the end.
    for (const QByteArray& text : {WithCData(xml), truncated, QByteArray("<xml>nothing</xml>")}) {
        SCOPED_TRACE(text.right(40).toStdString());
        bool refused = false;
        server.onCallWithDataSink = [&](const QString&, const QString&, IAnswerDataSink& sink) {
            // HandDataInPieces returns false when the sink refuses a piece or the end. The whole
            // text is answered only then; a sink that wrongly took everything would leave no data
            // to fall back on.
            refused = !HandDataInPieces(View(text), sink, 512);
            return BusinessResult{0, refused ? text : QByteArray(), QString()};
        };
        Run();
        EXPECT_TRUE(refused);
        QString expectedReason;
        // XmlToRecordSet sets the standard here: the same reason, and records in exactly the cases
        // where it gives some.
        const std::shared_ptr<Recordset> whole = XmlToRecordSet(text, &expectedReason);
        EXPECT_EQ(reason, expectedReason);
        ASSERT_EQ(records != nullptr, whole != nullptr);
        if (whole)
            EXPECT_EQ(WriteRecordSetXmlBytes(*records), WriteRecordSetXmlBytes(*whole));
    }
}

TEST_F(RecordSetCall, shouldSayWhyWhenAConnectionStopsThePiecesWithoutTheWholeData)
{
    server.onCallWithDataSink = [&](const QString&, const QString&, IAnswerDataSink& sink) {
        // The refusal is ignored on purpose, and the answer below carries no data either.
        HandDataInPieces(View(WithCData(xml)), sink, 512);
        return BusinessResult{};
    };
    // The call itself succeeded, so the code stays 0. A caller has to look at records, and at
    // reason for the explanation, not at the code alone.
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(records);
    EXPECT_TRUE(reason.contains(QStringLiteral("did not answer it whole"))) << reason.toStdString();
}

TEST_F(RecordSetCall, shouldHandBackNoRecordsWithAFailedCode)
{
    // The first two codes are answered by the server; the third comes about when the connection
    // throws.
    for (const int code : {-9, -3, BusinessCallFailed}) {
        server.onCallWithDataSink = [&](const QString&, const QString&, IAnswerDataSink& sink) {
            // By now the sink has been handed a complete, sound text, and the answer repeats it.
            // Still a failed code must keep the records back.
            HandDataInPieces(View(xml), sink, 4096);
            if (code == BusinessCallFailed)
                throw std::runtime_error("link lost");
            return BusinessResult{code, xml, QStringLiteral("不行")};
        };
        EXPECT_EQ(Run(), code);
        EXPECT_FALSE(records) << code;
        // reason explains data that cannot be read; a failed call is explained in message instead.
        EXPECT_TRUE(reason.isEmpty()) << code;
        EXPECT_TRUE(message.contains(code == BusinessCallFailed ? QStringLiteral("link lost") : QStringLiteral("不行")))
            << message.toStdString();
    }
}

TEST_F(RecordSetCall, shouldSayWhyWhenASuccessHasNoData)
{
    // No handler is set, so the scripted server gives its default answer, a success without data.
    Run();
    EXPECT_FALSE(records);
    QString expectedReason;
    XmlToRecordSet(QByteArray(), &expectedReason);
    // Checked by itself, since two empty texts would also pass the comparison that follows.
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(reason, expectedReason);
}

// No ScriptedServerConnection is made in this test, so the call finds no connection.
TEST(RecordSetCallWithoutServer, shouldFailWithAClearMessage)
{
    std::shared_ptr<Recordset> records;
    QString reason, message;
    EXPECT_EQ(BussinessMethodRecordSet(List, Request, records, reason, message), BusinessNoConnection);
    EXPECT_FALSE(records);
    EXPECT_FALSE(message.isEmpty());
}

// The pieces of a text, as a connection hands them: every piece, then the end, or the
// connection's refusal at the piece the sink refuses.
TEST(HandDataInPieces, shouldHandEveryPieceThenTheEnd)
{
    const QByteArray text = SwitchRecordsXml(50);
    struct Case {
        // 0 stands for the default size, AnswerPieceBytes.
        size_t pieceBytes;
        // Counted from 1; 0 refuses no piece.
        int refusePiece;
        bool refuseEnd;
    };
    for (const Case c : {Case{1, 0, false}, Case{100, 0, false}, Case{0, 0, false}, Case{100, 3, false}, Case{100, 0, true}}) {
        SCOPED_TRACE(c.pieceBytes * 100 + c.refusePiece);
        CollectingDataSink sink;
        sink.refusePiece = c.refusePiece;
        sink.refuseEnd = c.refuseEnd;
        const bool taken = HandDataInPieces(View(text), sink, c.pieceBytes);
        EXPECT_EQ(taken, c.refusePiece == 0 && !c.refuseEnd);
        EXPECT_EQ(sink.expectedBytes, static_cast<size_t>(text.size()));
        if (c.refusePiece) {
            // The refused piece is counted as well: with refusePiece 3 the sink has seen three
            // pieces, no fourth one follows, and End is not called.
            EXPECT_EQ(sink.pieces, c.refusePiece);
            EXPECT_FALSE(sink.ended);
        } else {
            EXPECT_EQ(sink.gathered, text);
            // Also true when the end is refused: every piece and the end were handed over, and
            // just the result is false.
            EXPECT_TRUE(sink.ended);
            const size_t size = c.pieceBytes ? c.pieceBytes : AnswerPieceBytes;
            // Division rounded up, so that a shorter last piece counts: 250 bytes in pieces of 100
            // give (250 + 99) / 100 = 3.
            EXPECT_EQ(static_cast<size_t>(sink.pieces), (static_cast<size_t>(text.size()) + size - 1) / size);
        }
    }
}

}  // namespace
