// XmlToRecordSet: a record set from record-set XML, nothing (with a reason) from bad input.
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "XmlToRecordSet.h"
#include "psADOData.h"

#include <gtest/gtest.h>

namespace {

// Round-trips a small record set through XML and feeds XmlToRecordSet broken input. TwoRowsXml
// builds two rows and serializes them; reading them back must give a record set standing on its
// first record. Bad input gives a null pointer and, if the caller passed a string for it, a
// reason.
QString TwoRowsXml()
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("l_id"), adInteger);
    builder.AddField(QStringLiteral("VC_MAKER"), adVarWChar, 0, 0, 20);
    builder.AppendRow({Variant(1), Variant(QStringLiteral("张三"))});
    builder.AppendRow({Variant(2), Variant::Null()});
    return WriteRecordSetXml(*builder.Finish());
}

TEST(XmlToRecordSet, shouldReadTheRowsOnTheFirstRecord)
{
    // Starts out filled, so the check below proves that success clears it.
    QString reason = QStringLiteral("stale");
    const std::shared_ptr<Recordset> recordset = XmlToRecordSet(TwoRowsXml(), &reason);
    ASSERT_NE(recordset, nullptr);
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(recordset->RecordCount(), 2);
    // The field was written as VC_MAKER; finding it in lower case shows that the lookup ignores
    // case.
    EXPECT_EQ(TpsADOData::GetFieldValue(recordset->Fields()[QStringLiteral("vc_maker")]),
              Variant(QStringLiteral("张三")));
    recordset->MoveNext();
    // A null must come back as null, not as an empty text.
    EXPECT_TRUE(TpsADOData::GetFieldValue(recordset->Fields()[1]).IsNull());
    EXPECT_EQ(TpsADOData::GetFieldValue(recordset->Fields()[0]), Variant(2));
}

struct BadXmlCase {
    const char* name;
    QString xml;
};

class XmlToRecordSetBadInput : public ::testing::TestWithParam<BadXmlCase> {};

TEST_P(XmlToRecordSetBadInput, shouldAnswerNothingAndWhy)
{
    QString reason;
    EXPECT_EQ(XmlToRecordSet(GetParam().xml, &reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(XmlToRecordSet(GetParam().xml), nullptr) << "the reason is optional";
}

// OtherDocument is well-formed XML, so parsing alone does not reject it; the content has to be
// checked too.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlToRecordSetBadInput,
    ::testing::Values(BadXmlCase{"Empty", QString()}, BadXmlCase{"NotXml", QStringLiteral("查询失败")},
                      BadXmlCase{"Truncated", TwoRowsXml().left(TwoRowsXml().size() / 2)},
                      BadXmlCase{"OtherDocument", QStringLiteral("<Params FundID=\"12\"/>")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
