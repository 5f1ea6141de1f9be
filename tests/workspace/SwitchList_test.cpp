// The switch-record list: its columns and value lists, its menu, how it is made for a
// navigation node, and how it loads (and fails to load) the switch records.
#include "WorkspaceTestSupport.h"

#include "ClientAlign.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSource.h"
#include "TField.h"
#include "TForm.h"
#include "TMenuItem.h"
#include "vqQuorvantelixFrame.h"

#include <QCoreApplication>
#include <QStackedLayout>

namespace {

// A list on a plain form, asking a settable request text.
class SwitchList : public WorkspaceFixture {
protected:
    // The base fixture comes first because the frame is built against the server it provides. The
    // handler hands out Request and returns false while that is empty, which stops the load before
    // anything is sent.
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        Owner = std::make_unique<TForm>();
        Owner->resize(900, 400);
        Frame = static_cast<TvqQuorvantelixFrame*>(CreateQuorvantelixFrame(Owner.get(), 1001, TGetParamsEvent([this](QString& params) {
            if (Request.isEmpty())
                return false;
            ++Asked;
            // The incoming text has to be recorded before the next line overwrites it with the
            // request.
            AskedWith.append(params);
            params = Request;
            return true;
        })));
    }
    // Destroys the form, and the frame on it, while the base fixture's server and boxes still
    // exist. Frame dangles from here on.
    void TearDown() override
    {
        Owner.reset();
        WorkspaceFixture::TearDown();
    }

    // "title width align" of every column, in order.
    QString ColumnsText() const
    {
        QStringList columns;
        const TDBGridColumnsEh* cols = Frame->DBGridEh1->Columns();
        for (int i = 0; i < cols->Count(); ++i) {
            const TColumnEh* c = cols->Items(i);
            const char* align = c->Alignment() == taCenter ? "center" : c->Alignment() == taRightJustify ? "right" : "left";
            // The field name and caption are filled in together, then the width and the alignment
            // take the next free placeholders, giving for example "d_qhrq:切换日期 80 center".
            columns.append(QStringLiteral("%1:%2 %3 %4").arg(c->FieldName(), c->Title()->Caption()).arg(c->Width()).arg(QLatin1String(align)));
        }
        return columns.join(u'\n');
    }
    // What a column shows for the current record.
    QString Shown(const QString& field) const { return Frame->ColumnByFieldName(field, false)->DisplayText(); }

    std::unique_ptr<TForm> Owner;
    // Belongs to the Owner form, which is its parent widget; the fixture must not delete it.
    TvqQuorvantelixFrame* Frame = nullptr;
    // While this is empty the handler declines, so a test that wants a load sets it before calling
    // RefreshFrame.
    QString Request;
    int Asked = 0;
    QStringList AskedWith;
};

TEST_F(SwitchList, hasTheEightColumnsOfTheSwitchRecordsTwoOfThemFrozen)
{
    EXPECT_EQ(ColumnsText(), QStringLiteral("l_ztbh:账套 200 left\n"
                                            "d_qhrq:切换日期 80 center\n"
                                            "l_drzwwc:当日财务完成 100 center\n"
                                            "l_lccpqhpzwc:理财产品切换凭证是否做完 150 center\n"
                                            "l_qhwc:切换完成 80 center\n"
                                            "l_cxwc:撤销完成 80 center\n"
                                            "VC_MAKER:修改人 60 left\n"
                                            "d_sjc:修改时间 120 left"));
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), 2);
    EXPECT_EQ(Frame->LookField(), QStringLiteral("l_id"));
    // Ties RefreshFrame to LoadSwitchRecords, the path that the loading tests below rely on.
    EXPECT_TRUE(Frame->OnRefresh().Is(Frame, &TvqQuorvantelixFrame::LoadSwitchRecords));
}

TEST_F(SwitchList, valueListsShowNamesForCodesAndFlags)
{
    // Nothing has been loaded at this point, so the lists must already be filled when the frame is
    // created. KeyList and PickList run in parallel: the key at one index is shown as the text at
    // the same index, so "12" appears as "12_稳健增利一号基金".
    const TColumnEh* accountSets = Frame->ColumnByFieldName(QStringLiteral("l_ztbh"), false);
    EXPECT_EQ(accountSets->KeyList(), (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
    EXPECT_EQ(accountSets->PickList(), (QStringList{QStringLiteral("12_稳健增利一号基金"), QStringLiteral("13_成长精选二号基金")}));
    const TColumnEh* makers = Frame->ColumnByFieldName(QStringLiteral("VC_MAKER"), false);
    EXPECT_EQ(makers->PickList(), (QStringList{QStringLiteral("系统管理员"), QStringLiteral("张会计")}));
    for (const char* flag : {"l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc"}) {
        const TColumnEh* column = Frame->ColumnByFieldName(QString::fromLatin1(flag), false);
        EXPECT_EQ(column->KeyList(), (QStringList{QStringLiteral("0"), QStringLiteral("1")})) << flag;
        EXPECT_EQ(column->PickList(), (QStringList{QStringLiteral("未完成"), QStringLiteral("已完成")})) << flag;
    }
}

TEST_F(SwitchList, flagsShowAsCompleteOrNotComplete)
{
    // The flags alternate 1, 0, 1, 0, so two neighbouring columns bound to each other's field
    // would show the wrong words. The last value is the maker's code, which the VC_MAKER column
    // turns into a name.
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 0, 1, 0, QStringLiteral("2")}};
    Request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    Frame->RefreshFrame();

    EXPECT_EQ(Shown(QStringLiteral("l_drzwwc")), QStringLiteral("已完成"));
    EXPECT_EQ(Shown(QStringLiteral("l_lccpqhpzwc")), QStringLiteral("未完成"));
    EXPECT_EQ(Shown(QStringLiteral("l_qhwc")), QStringLiteral("已完成"));
    EXPECT_EQ(Shown(QStringLiteral("l_cxwc")), QStringLiteral("未完成"));
    EXPECT_EQ(Shown(QStringLiteral("l_ztbh")), QStringLiteral("12_稳健增利一号基金"));
    EXPECT_EQ(Shown(QStringLiteral("VC_MAKER")), QStringLiteral("张会计"));
    EXPECT_EQ(Shown(QStringLiteral("d_qhrq")), QStringLiteral("2019-12-01"));
}

TEST_F(SwitchList, theMenuOffersNoRecordChanges)
{
    QStringList visible;
    for (TMenuItem* item : {Frame->NacAdd, Frame->NacEdit, Frame->NacDel, Frame->NacRefresh, Frame->NacFind})
        visible.append(item->objectName() + (item->Visible() ? QStringLiteral(" shown") : QStringLiteral(" hidden")));
    EXPECT_EQ(visible.join(u','), QStringLiteral("NacAdd hidden,NacEdit hidden,NacDel hidden,NacRefresh shown,NacFind shown"));
    // Hiding the items is not enough: the add, edit and delete handlers must be unassigned too, so
    // that no other route to them can change a record.
    EXPECT_FALSE(Frame->OnAddNode().Assigned());
    EXPECT_FALSE(Frame->OnEditNode().Assigned());
    EXPECT_FALSE(Frame->OnDelNode().Assigned());
    EXPECT_EQ(Frame->ADODataSet1->objectName(), QStringLiteral("ADODataSet1"));
    EXPECT_EQ(Frame->ADODataSet1->parent(), Frame);
}

TEST_F(SwitchList, isMadeNamelessOnItsOwnerFillingItsClientArea)
{
    // A second frame on the same owner shows why both stay nameless, since equal names would be
    // ambiguous in a lookup by name. Here the node is 0 and the request handler is empty.
    TBaseListFrame* second = CreateQuorvantelixFrame(Owner.get(), 0, {});
    Owner->show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(Frame->objectName().isEmpty());
    EXPECT_TRUE(second->objectName().isEmpty());
    EXPECT_EQ(Frame->parentWidget(), Owner.get());
    EXPECT_EQ(Frame->geometry(), Owner->rect());
    EXPECT_EQ(second->geometry(), Owner->rect());
    // Both frames share one stacked layout, which is how each can fill the whole client area.
    EXPECT_EQ(Owner->findChild<QStackedLayout*>(ClientAreaName)->count(), 2);
}

TEST_F(SwitchList, firstRefreshWithoutRequestShowsAnEmptyGridAndNoMessage)
{
    Frame->RefreshFrame();

    EXPECT_FALSE(Frame->ADODataSet1->Active());
    EXPECT_EQ(Frame->DBGridEh1->Columns()->Count(), 8);
    // The call log is not cleared in this test, so building the frame must not have logged a call
    // either.
    EXPECT_TRUE(Server->calls.isEmpty());
    EXPECT_TRUE(Boxes.Calls().empty());
}

TEST_F(SwitchList, asksForTheRequestWithAnEmptyTextBeforeEveryLoad)
{
    Request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    Frame->RefreshFrame();
    Frame->RefreshFrame();

    // The second load again starts from an empty text; the request of the first one is not handed
    // back to the handler.
    EXPECT_EQ(AskedWith, (QStringList{QString(), QString()}));
    EXPECT_EQ(Server->RequestsOf(SwitchListMethod), (QStringList{Request, Request}));
}

TEST_F(SwitchList, anAnswerWithoutRowsShowsAnEmptyGrid)
{
    Request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    Frame->RefreshFrame();

    // An empty answer still opens the data set, unlike a refresh without a request, which leaves
    // it inactive.
    EXPECT_TRUE(Frame->ADODataSet1->Active());
    EXPECT_TRUE(Frame->ADODataSet1->IsEmpty());
    EXPECT_EQ(Frame->dsData->DataSet(), Frame->ADODataSet1);
    EXPECT_TRUE(Boxes.Calls().empty());
}

struct FailedLoadCase {
    const char* Name;
    BusinessResult Answer;
    const char* Box;   // "caption|text|0xflags"; text "*" stands for any text
};

std::ostream& operator<<(std::ostream& out, const FailedLoadCase& c)
{
    return out << c.Name;
}

class FailedLoad : public SwitchList, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoad, showsAnErrorBoxAndKeepsTheRecords)
{
    const FailedLoadCase& c = GetParam();
    Server->Rows = {SwitchRow{1, 12, Dec01}, SwitchRow{2, 12, Dec02}};
    Request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    Frame->RefreshFrame();
    // Moves off the first record, so that a reload that lost the position would be noticed by the
    // check on the node id at the end.
    Frame->ADODataSet1->SetRecNo(2);
    ASSERT_TRUE(Boxes.Calls().empty());

    Server->ListAnswer = c.Answer;
    Frame->RefreshFrame();

    ASSERT_EQ(Boxes.Count(), 1);
    const QString expected = QString::fromUtf8(c.Box);
    // The wording after the star comes from the reader of the data and is not fixed here, so only
    // the part before it is compared.
    if (expected.contains(u'*'))
        EXPECT_TRUE(Boxes.Last().ToString().startsWith(expected.section(u'*', 0, 0))) << Boxes.Last().ToString().toStdString();
    else
        EXPECT_EQ(Boxes.Last().ToString(), expected);
    // Both rows and the position on id 2 must survive, so the old records may only be replaced
    // once the new answer has proved readable.
    EXPECT_EQ(Frame->ADODataSet1->RecordCount(), 2);
    EXPECT_EQ(Frame->GetCurrentNodeID(), Variant(2));
}

// Code -9 asks a question in the switch steps, but in a list load it is an error like other
// negative codes. Code 0 fails as well when its data is missing or is no record set, and the box
// then says why.
const FailedLoadCase kFailedLoads[] = {
    {"QuestionCodeIsAnErrorNotAQuestion", {-9, {}, "要继续吗？"}, "获取数据错误|要继续吗？|0x10"},
    {"FailureWithMessage", {-4, {}, "没有账套权限"}, "获取数据错误|没有账套权限|0x10"},
    {"FailureWithoutMessageShowsAnEmptyBox", {-1, {}, {}}, "获取数据错误||0x10"},
    {"UnreadableDataSaysWhy", {0, "<xml>不是记录集</xml>", {}}, "获取数据错误|切换记录无法读取：*"},
    {"MissingDataSaysWhy", {0, {}, {}}, "获取数据错误|切换记录无法读取：*"},
};

INSTANTIATE_TEST_SUITE_P(Answers, FailedLoad, ::testing::ValuesIn(kFailedLoads),
                         [](const auto& info) { return std::string(info.param.Name); });

// The checkbox column pushes the others one place to the right, so the frozen count grows from 2
// to 3 to keep l_ztbh and d_qhrq frozen.
TEST_F(SwitchList, inMultiSelectModeTheSelectionColumnComesFirstAndThreeAreFrozen)
{
    Frame->SetMultiSelect(true);
    EXPECT_EQ(Frame->DBGridEh1->Columns()->Items(0)->Checkboxes(), true);
    EXPECT_EQ(Frame->DBGridEh1->Columns()->Items(1)->FieldName(), QStringLiteral("l_ztbh"));
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), 3);
}

TEST_F(SwitchList, theNodeIdIsTheRecordsId)
{
    Server->Rows = {SwitchRow{41, 12, Dec01}, SwitchRow{42, 12, Dec02}};
    Request = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
    Frame->RefreshFrame();
    // Stands on the last record, id 42, because a refresh that fell back to the first row would
    // give 41.
    Frame->ADODataSet1->Last();
    EXPECT_EQ(Frame->GetCurrentNodeID(), Variant(42));
    Frame->RefreshFrame();
    EXPECT_EQ(Frame->GetCurrentNodeID(), Variant(42)) << "a refresh stays on the current record";
}

} // namespace
