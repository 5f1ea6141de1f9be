// The workspace form: its resource, creation, showing, the navigation tree, the selection
// option and its ini value, the list request, the chosen account set and destruction.
#include "WorkspaceTestSupport.h"

#include "ActionLink.h"
#include "Base_ListFrame.h"
#include "FormModuleInfo.h"
#include "HostMessage.h"
#include "RepExportAction.h"
#include "RepPrintAction.h"
#include "TAction.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "Vqiniutils.h"
#include "XMLOperator.h"
#include "YwlbNode.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"
#include "TADODataSet.h"
#include "TField.h"
#include "vqQuorvantelixSysm.h"
#include "vqfCommonCalendar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {

// The ini section that holds the option. Tests use it to plant a value before the form is made or
// to read one after it has gone.
const QString Section = QStringLiteral("vqQuorvantelixForm");

// Adds views of the navigation tree to the shared fixture. TreeShape turns the tree into text so
// that one comparison covers captions, nesting and selection; ListNode and GroupNode reach the two
// nodes that a shown form has.
class WorkspaceForm : public WorkspaceFixture {
protected:
    // "group caption > list caption (selected)" for every top-level node.
    QString TreeShape() const
    {
        QStringList lines;
        for (int i = 0; i < Form->tvYwlb->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = Form->tvYwlb->topLevelItem(i);
            QString line = group->text(0);
            for (int j = 0; j < group->childCount(); ++j) {
                QTreeWidgetItem* child = group->child(j);
                // The child count is part of the text, so an unexpected third level would show up
                // in the comparison.
                line += QStringLiteral(" > ") + child->text(0) + QStringLiteral(" [%1 children]").arg(child->childCount());
                if (child == Form->tvYwlb->currentItem())
                    line += QStringLiteral(" (selected)");
            }
            lines.append(line);
        }
        return lines.join(u'\n');
    }
    // Valid only once the form has been shown: before that the tree is empty and topLevelItem(0)
    // is null. Tree items are not QObjects, so the node type is reached with static_cast.
    TYwlbNode* ListNode() const { return static_cast<TYwlbNode*>(Form->tvYwlb->topLevelItem(0)->child(0)); }
    TYwlbNode* GroupNode() const { return static_cast<TYwlbNode*>(Form->tvYwlb->topLevelItem(0)); }
};

// ---- The form resource

struct ToolButtonCase {
    const char* Name;
    const char* Caption;
    // The visibility expected once the form itself is shown.
    bool Visible;
};

class ToolBarButtons : public WorkspaceFixture, public ::testing::WithParamInterface<ToolButtonCase> {};

TEST_P(ToolBarButtons, showTheirCaptionAndVisibility)
{
    const ToolButtonCase& c = GetParam();
    ShowForm();
    // Looked up as a plain QWidget, because not every entry has to be a QToolButton. The caption
    // is compared only for those that are.
    auto* button = Form->ToolBar1->findChild<QWidget*>(QString::fromLatin1(c.Name));
    ASSERT_NE(button, nullptr);
    if (auto* tool = qobject_cast<QToolButton*>(button)) {
        EXPECT_EQ(tool->text(), QString::fromUtf8(c.Caption));
    }
    // isVisible is false as long as a parent is hidden, so the form has to be shown before this
    // says anything about the button itself.
    EXPECT_EQ(button->isVisible(), c.Visible);
}

// Hidden buttons are listed too: they must still exist under their names and carry their captions.
const ToolButtonCase kToolButtons[] = {
    {"BtnOpen", "查看", false},   {"btnVerify", "复核", false}, {"ToolButton3", "", false},
    {"btnAdd", "新建", false},    {"btnEdit", "编辑", false},   {"btnDel", "删除", false},
    {"btnUndo", "撤销", false},   {"ToolButton1", "", false},   {"btnRefresh", "刷新", true},
    {"btnFind", "查找", true},    {"btnSelectOption", "单选", false}, {"ToolButton5", "", true},
    {"btnExcel", "导出", true},   {"btnPrint", "打印", true},   {"ToolButton8", "", true},
    {"btnClose", "关闭", true},
};

INSTANTIATE_TEST_SUITE_P(Resource, ToolBarButtons, ::testing::ValuesIn(kToolButtons),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WorkspaceForm, parameterBarHoldsItsControlsWhereTheResourcePutsThem)
{
    ShowForm();
    auto place = [](const QWidget* w) {
        return QStringLiteral("%1 (%2,%3) %4x%5").arg(w->objectName()).arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
    };
    QStringList places;
    // The positions are joined into one string, so a failure shows the whole bar at once and not
    // just the first control that is off.
    for (const QWidget* w : std::initializer_list<const QWidget*>{Form->cb_ztbh, Form->dtpQhrq, Form->btnWC, Form->btnQR, Form->btnCX})
        places.append(place(w));
    EXPECT_EQ(places.join(u';'), QStringLiteral("cb_ztbh (64,8) 201x20;dtpQhrq (354,8) 90x20;btnWC (455,5) 100x25;"
                                                "btnQR (565,5) 75x25;btnCX (650,5) 75x25"));
    EXPECT_EQ(Form->Label2->text(), QStringLiteral("选择账套"));
    EXPECT_EQ(Form->lbl1->text(), QStringLiteral("选择切换日期"));
    EXPECT_EQ(Form->btnWC->text(), QStringLiteral("当日账务完成"));
    EXPECT_EQ(Form->btnQR->text(), QStringLiteral("确认切换"));
    EXPECT_EQ(Form->btnCX->text(), QStringLiteral("撤销切换"));
    EXPECT_EQ(Form->btnCX->property("ModalResult").toInt(), 7);
    EXPECT_EQ(Form->cb_ztbh->BookType(), QStringLiteral("用户账套"));
    EXPECT_TRUE(Form->cb_ztbh->ShowEditButton());
    EXPECT_EQ(Form->lblWHSM->text(), QStringLiteral("使用说明"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("vqQuorvantelixForm"));
    EXPECT_EQ(Form->ToolBar1->height(), 37);
    EXPECT_EQ(Form->Panel2->height(), 37);
    // The parameter bar begins at 37, directly below the tool bar, which is 37 high.
    EXPECT_EQ(Form->Panel2->y(), 37);
    EXPECT_FALSE(Form->Panel1->isVisible()) << "the navigation panel is hidden";
    EXPECT_EQ(Form->Panel1->property("Caption").toString(), QStringLiteral("导航栏"));
    EXPECT_EQ(Form->Label1->text(), QStringLiteral("【理财产品资管新规分类核算切换】"));
}

TEST_F(WorkspaceForm, usageLinkStaysAtTheRightEdge)
{
    ShowForm();
    // QRect::right() is left + width - 1, so this is one more than the free pixels. That does not
    // matter, because only its being the same before and after the resize is compared.
    const int gap = Form->Panel2->width() - Form->lblWHSM->geometry().right();
    Form->resize(1300, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Panel2->width() - Form->lblWHSM->geometry().right(), gap);
    EXPECT_EQ(Form->lblWHSM->y(), 12);
}

TEST_F(WorkspaceForm, theListFillsTheSpaceBelowTheBars)
{
    ShowForm();
    const QRect area = List()->geometry();
    EXPECT_EQ(List()->parentWidget(), Form);
    // The two bars above are 37 pixels high each, so the list begins at 74.
    EXPECT_EQ(area.top(), 74);
    EXPECT_EQ(area.left(), 0);
    EXPECT_EQ(area.width(), Form->width());
    // QRect::bottom() names the last row inside the rectangle. For a form 600 high that is row
    // 599, so the list reaches the lower edge.
    EXPECT_EQ(area.bottom(), Form->height() - 1);
}

// ---- Creation

TEST_F(WorkspaceForm, startsOnTheAccountDateWithSingleSelectAndNoList)
{
    // The fraction is a time of day, which the picker must drop. The value is set before MakeForm
    // because the date is taken when the form is created.
    Server->databaseDate = Dec02 + 0.4;
    MakeForm();

    EXPECT_EQ(Form->dtpQhrq->GetDate(), Dec02);
    EXPECT_TRUE(Form->N_SingleSelect->Checked());
    EXPECT_FALSE(Form->N_MultiSelect->Checked());
    EXPECT_EQ(Form->btnSelectOption->text(), QStringLiteral("单选"));
    EXPECT_FALSE(Form->VerifyEnabled());
    EXPECT_TRUE(Form->SwitchDateParam().isEmpty());
    // Making the form leaves the tree empty; the nodes come with the first show.
    EXPECT_EQ(Form->tvYwlb->topLevelItemCount(), 0);
    EXPECT_TRUE(Form->cb_ztbh->Value().isEmpty());
}

TEST_F(WorkspaceForm, theAccountDateStepOfTheHostIniMovesThePickersDate)
{
    // The step counts in days and is added to the account date, so -1 gives the day before. It has
    // to be in the file before the form is made.
    WriteIniValue(Dir.filePath(QStringLiteral("vqhost.ini")), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), -1);
    MakeForm();
    EXPECT_EQ(Form->dtpQhrq->GetDate(), Nov30);
}

TEST_F(WorkspaceForm, selectOptionStoredFalseStartsInMultiSelect)
{
    // The key stores whether single select is on, so false means multi-select. The write is
    // asserted, since otherwise the test would run on the default without anyone noticing.
    ASSERT_TRUE(WriteIniValue(IniPath(), Section, QStringLiteral("SelectOption"), false));
    MakeForm();
    EXPECT_TRUE(Form->N_MultiSelect->Checked());
    EXPECT_FALSE(Form->N_SingleSelect->Checked());
    EXPECT_EQ(Form->btnSelectOption->text(), QStringLiteral("多选"));

    ShowForm();
    // The list is made only when the form is shown, so the option read at creation has to be
    // passed on to it then.
    EXPECT_TRUE(List()->GetMultiSelect());
}

TEST_F(WorkspaceForm, theOptionIsWrittenBackAtDestructionEvenWhenItWasNeverRead)
{
    ASSERT_FALSE(QFile::exists(IniPath()));
    MakeForm();
    FreeForm();

    // Starts as false, the opposite of the expected value, so a read that changes nothing cannot
    // pass for success.
    bool singleSelect = false;
    ASSERT_TRUE(ReadIniValue(IniPath(), Section, QStringLiteral("SelectOption"), singleSelect));
    EXPECT_TRUE(singleSelect);
}

TEST_F(WorkspaceForm, withoutModuleInformationTheOptionIsNeitherReadNorWritten)
{
    ASSERT_TRUE(WriteIniValue(IniPath(), Section, QStringLiteral("SelectOption"), false));
    // The resolver tells the form which module it belongs to. Answering nullopt leaves it without
    // module information, both when it is made and when it is destroyed.
    SetFormModuleInfoResolver([](const QWidget*) -> std::optional<FormModuleInfo> { return std::nullopt; });
    MakeForm();
    // The planted value false would mean multi-select; starting in single select shows that it was
    // not read.
    EXPECT_TRUE(Form->N_SingleSelect->Checked());
    Form->N_MultiSelect->Click();
    Form->N_SingleSelect->Click();
    FreeForm();
    // Reset only after FreeForm, because the destructor consults the resolver as well.
    SetFormModuleInfoResolver({});

    bool singleSelect = true;
    ASSERT_TRUE(ReadIniValue(IniPath(), Section, QStringLiteral("SelectOption"), singleSelect));
    EXPECT_FALSE(singleSelect) << "the stored value is untouched";
}

TEST_F(WorkspaceForm, aFailingIniWriteAtDestructionIsReportedAndTheFormStillGoes)
{
    std::vector<QString> errors;
    // The handler installed next refers to the local errors vector, so the previous one is kept
    // and put back before the test ends.
    const TApplication::TExceptionEvent saved = Application()->OnException();
    Application()->SetOnException(TApplication::TExceptionEvent(
        [&errors](QObject*, std::exception_ptr e) { errors.push_back(TApplication::ExceptionMessage(e)); }));
    MakeForm();
    // Set after MakeForm, so that creation succeeds and only the write in the destructor meets the
    // exception.
    SetFormModuleInfoResolver([](const QWidget*) -> std::optional<FormModuleInfo> {
        throw std::runtime_error("module registry unavailable");
    });

    // A destructor is noexcept by default, so an exception that left it would end the program. It
    // has to be caught inside and passed to the application's OnException.
    EXPECT_NO_THROW(FreeForm());

    SetFormModuleInfoResolver({});
    Application()->SetOnException(saved);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("module registry unavailable")});
}

TEST_F(WorkspaceForm, anIniFileThatCannotBeWrittenAtDestructionIsReportedAndTheFormStillGoes)
{
    std::vector<QString> errors;
    const TApplication::TExceptionEvent saved = Application()->OnException();
    Application()->SetOnException(TApplication::TExceptionEvent(
        [&errors](QObject*, std::exception_ptr e) { errors.push_back(TApplication::ExceptionMessage(e)); }));
    MakeForm();
    // The ini file's folder is gone: nothing can be written there.
    const QString gone = Dir.filePath(QStringLiteral("gone/vqhost.ini"));
    // Redirected only now: the form was created with the normal file, so the single error expected
    // below can come only from the write at destruction.
    SetIniFilename(gone);

    EXPECT_NO_THROW(FreeForm());

    Application()->SetOnException(saved);
    // Fatal, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("单选/多选的设置无法保存到配置文件 %1").arg(gone));
}

TEST_F(WorkspaceForm, anIniFileThatIsNoFileIsReportedAtCreationAndTheFormIsStillMade)
{
    // Here the handler has to be in place before MakeForm, as the errors are raised while the form
    // is being created.
    std::vector<QString> errors;
    const TApplication::TExceptionEvent saved = Application()->OnException();
    Application()->SetOnException(TApplication::TExceptionEvent(
        [&errors](QObject*, std::exception_ptr e) { errors.push_back(TApplication::ExceptionMessage(e)); }));
    // A folder where the ini file should be.
    ASSERT_TRUE(QDir().mkpath(IniPath()));

    MakeForm();

    Application()->SetOnException(saved);
    ASSERT_NE(Form, nullptr);
    // With nothing readable, the option falls back to single select.
    EXPECT_TRUE(Form->N_SingleSelect->Checked());
    // The selection option and the account date step live in the same file here.
    ASSERT_EQ(errors.size(), 2u);
    // Each message has to name the path and say that it is a folder, so that the user can find
    // what is in the way.
    for (const QString& error : errors) {
        EXPECT_TRUE(error.contains(IniPath())) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("文件夹"))) << error.toStdString();
    }
}

// ---- Showing and the navigation tree

TEST_F(WorkspaceForm, firstShowWithoutAccountSetMakesAndBindsTheListButLoadsNothing)
{
    ShowForm();

    ASSERT_NE(List(), nullptr);
    // These buttons carry the actions of the list itself, so they have to be linked again whenever
    // another list is bound.
    EXPECT_EQ(LinkedAction(Form->btnRefresh), List()->acRefresh);
    EXPECT_EQ(LinkedAction(Form->btnFind), List()->acFind);
    EXPECT_EQ(LinkedAction(Form->btnClose), List()->acClose);
    EXPECT_EQ(LinkedAction(Form->btnVerify), List()->acVerify);
    EXPECT_EQ(LinkedAction(Form->btnUndo), List()->acUndo);
    EXPECT_FALSE(Form->btnVerify->isVisible());
    EXPECT_FALSE(Form->btnUndo->isVisible());
    // With no account set chosen there is nothing to ask for, so neither the list nor the switch
    // date is requested.
    EXPECT_EQ(Server->CountOf(SwitchListMethod), 0);
    EXPECT_EQ(Server->CountOf(QStringLiteral("Get_Account_SysParam")), 0);
    EXPECT_TRUE(Form->SwitchDateParam().isEmpty());
    EXPECT_TRUE(Boxes.Calls().empty());
}

TEST_F(WorkspaceForm, printAndExportReportTheBoundListUnderTheNodesCaption)
{
    MakeForm();
    // Unlike refresh or find, print and export are the form's own actions. Binding a list only
    // gives them its grid and the node's caption.
    EXPECT_EQ(LinkedAction(Form->btnPrint), Form->actReportPrint);
    EXPECT_EQ(LinkedAction(Form->btnExcel), Form->actExportExcel);
    EXPECT_EQ(Form->actReportPrint->Hint(), QStringLiteral("打印|打印预览"));
    EXPECT_EQ(Form->actExportExcel->Hint(), QStringLiteral("导出|导出到Excel文件"));
    // The part of the hint before the bar becomes the tool tip: "打印|打印预览" shows as "打印".
    EXPECT_EQ(Form->btnPrint->toolTip(), QStringLiteral("打印"));
    EXPECT_TRUE(Form->actReportPrint->Preview());
    EXPECT_TRUE(Form->actExportExcel->ExportTitles());
    EXPECT_TRUE(Form->actExportExcel->OpenAfterExport());
    // There is no grid until the first show has bound a list.
    EXPECT_EQ(Form->actReportPrint->Grid(), nullptr);

    ShowForm();
    EXPECT_EQ(Form->actReportPrint->Grid(), List()->DBGridEh1);
    EXPECT_EQ(Form->actExportExcel->Grid(), List()->DBGridEh1);
    EXPECT_EQ(Form->actReportPrint->Title(), QStringLiteral("理财产品资管新规分类核算切换"));
    EXPECT_EQ(Form->actExportExcel->Title(), QStringLiteral("理财产品资管新规分类核算切换"));
    EXPECT_EQ(Form->actExportExcel->SheetName(), QStringLiteral("理财产品资管新规分类核算切换"));
}

// Selecting the new list node makes, loads and binds its list; FormShow then runs the change
// for the selected node once more, which refreshes and binds the same list again.
TEST_F(WorkspaceForm, showingLoadsTheListForTheSelectionAndAgainForTheShow)
{
    MakeForm();
    Choose(QStringLiteral("12"));
    // Choosing the account set may already have called the server, so the count starts afresh just
    // before the show.
    Server->calls.clear();

    ShowForm();
    QCoreApplication::processEvents();

    EXPECT_EQ(Server->MethodsCalled().filter(QStringLiteral("Quorvantelix_list")).size(), 2);
    // Two loads but one frame: the second change reuses the list that the node already holds.
    EXPECT_EQ(Form->findChildren<TvqQuorvantelixFrame*>().size(), 1);
}

TEST_F(WorkspaceForm, theListIsConfiguredAndItsActionsComeFirst)
{
    ShowForm();
    EXPECT_TRUE(List()->SortEnabled());
    EXPECT_FALSE(List()->VerifyEnabled());
    EXPECT_FALSE(List()->GetMultiSelect());
    // Index 0 belongs to the bound list, so its actions are found before the form's own.
    EXPECT_EQ(Form->ActionList(0), List()->ActionList1);
}

TEST_F(WorkspaceForm, showBuildsOneGroupWithOneSelectedListNode)
{
    ShowForm();
    EXPECT_EQ(TreeShape(), QStringLiteral("理财产品资管新规分类核算切换 > 理财产品资管新规分类核算切换 [0 children] (selected)"));
    EXPECT_TRUE(GroupNode()->isExpanded());
    // The list node carries its kind and the function that makes its frame. The group node has
    // kind 0 and no creator, which is what separates a heading from something that can be opened.
    EXPECT_EQ(ListNode()->NodeKind, 1001);
    EXPECT_EQ(ListNode()->FrameCreator, &CreateQuorvantelixFrame);
    EXPECT_EQ(GroupNode()->NodeKind, 0);
    EXPECT_EQ(GroupNode()->FrameCreator, nullptr);
    EXPECT_FALSE(GroupNode()->ListFrame);
}

TEST_F(WorkspaceForm, theGroupNodeCanNeitherBeSelectedNorCollapsed)
{
    ShowForm();
    // The navigation panel is normally hidden. It is shown here and its events are processed so
    // that the tree is laid out and the click lands on a real item.
    Form->Panel1->show();
    QCoreApplication::processEvents();
    QTreeWidget* tree = Form->tvYwlb;

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(GroupNode()).center());
    EXPECT_EQ(tree->currentItem(), ListNode());
    // The mouse, a direct call and the keyboard are tried in turn, and after each one the
    // selection has to be back on the list node.
    tree->setCurrentItem(GroupNode());
    EXPECT_EQ(tree->currentItem(), ListNode());
    EXPECT_FALSE(GroupNode()->isSelected());

    tree->collapseItem(GroupNode());
    EXPECT_TRUE(GroupNode()->isExpanded());
    // In a tree view, Left on an item without children moves to its parent, and Left on an
    // expanded parent collapses it. Two presses therefore try both.
    QTest::keyClick(tree, Qt::Key_Left);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_TRUE(GroupNode()->isExpanded());
    EXPECT_EQ(tree->currentItem(), ListNode());
}

TEST_F(WorkspaceForm, showingAgainMakesASecondListThatEverythingReachesAndFreesTheFirst)
{
    ShowForm();
    // A QPointer becomes null when its object is deleted, which is how the release of the first
    // list is seen below.
    const QPointer<TBaseListFrame> first = List();
    Form->hide();
    ShowForm();
    TvqQuorvantelixFrame* second = List();

    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(first.isNull()) << "the list of the removed node is freed once the new one is bound";
    EXPECT_EQ(LinkedAction(Form->btnRefresh), second->acRefresh);
    // The option must act on the new list; a leftover reference to the first one would lead to a
    // freed object.
    Form->N_MultiSelect->Click();
    EXPECT_TRUE(second->GetMultiSelect());
}

TEST_F(WorkspaceForm, reloadModuleRebuildsTheTreeAndBindsANewList)
{
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 1, 0, 0}};
    ShowForm();
    Choose(QStringLiteral("12"));
    const QPointer<TBaseListFrame> first = List();
    // Taken just before the reload, so that the +1 below counts its single request, whatever was
    // sent earlier.
    const int lists = Server->CountOf(SwitchListMethod);

    Form->ReloadModule();

    EXPECT_EQ(TreeShape(), QStringLiteral("理财产品资管新规分类核算切换 > 理财产品资管新规分类核算切换 [0 children] (selected)"));
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Server->CountOf(SwitchListMethod), lists + 1);
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 1);
    EXPECT_EQ(LinkedAction(Form->btnRefresh), List()->acRefresh);
}

TEST_F(WorkspaceForm, groupPathsAreFoundOrMadeInTreeOrderFromTheLast)
{
    MakeForm();
    TYwlbNode* a = Form->FindOrAddGroupNode(QStringLiteral("A"), nullptr);
    TYwlbNode* b = Form->FindOrAddGroupNode(QStringLiteral("B"), a);
    EXPECT_EQ(Form->FindOrAddGroupNode(QStringLiteral("B"), a), b);
    EXPECT_EQ(Form->FindOrAddGroupNode(QStringLiteral("B"), nullptr), b) << "without a parent every level is searched";
    // The lower-case name matches nothing, so this call adds a second node beside "B".
    EXPECT_NE(Form->FindOrAddGroupNode(QStringLiteral("b"), a), b) << "captions are compared exactly";

    // The path is split at the bar and the blanks around it are dropped, so it ends at the
    // existing "B". The child count checked next shows that no new group was made.
    Form->AddModuleNode(QStringLiteral(" A|B "), QStringLiteral("列表"), 5, &CreateQuorvantelixFrame);
    ASSERT_EQ(b->childCount(), 1);
    auto* node = static_cast<TYwlbNode*>(b->child(0));
    EXPECT_EQ(node->text(0), QStringLiteral("列表"));
    EXPECT_EQ(node->NodeKind, 5);
    // Without a creator not even the group "C" is made, so the tree still has one top-level node.
    Form->AddModuleNode(QStringLiteral("C"), QStringLiteral("无"), 6, nullptr);
    EXPECT_EQ(Form->tvYwlb->topLevelItemCount(), 1) << "a node without a creator is not added";
}

// A creator that makes no frame. It has the signature AddModuleNode expects, so its node can be
// added and selected like any other.
TBaseListFrame* NoList(QWidget*, int32_t, const TGetParamsEvent&)
{
    return nullptr;
}

TEST_F(WorkspaceForm, aCreatorWithoutAListBindsNothingAndReadsNoParameter)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    TBaseListFrame* bound = List();
    Form->AddModuleNode(QStringLiteral("其他"), QStringLiteral("空"), 7, &NoList);
    // The new group comes second at the top level, and its only child is the node with the empty
    // creator.
    auto* node = static_cast<TYwlbNode*>(Form->tvYwlb->topLevelItem(1)->child(0));
    Server->calls.clear();

    Form->tvYwlb->setCurrentItem(node);

    EXPECT_EQ(Form->tvYwlb->currentItem(), node);
    EXPECT_FALSE(node->ListFrame);
    // The previous list stays bound, so the buttons keep working on it while the new node is
    // current.
    EXPECT_EQ(LinkedAction(Form->btnRefresh), bound->acRefresh);
    EXPECT_TRUE(Server->calls.isEmpty());
}

// The messages processed in the middle of a selection change may close the form or rebuild
// the tree; what is gone by then is left alone.
TEST_F(WorkspaceForm, aSelectionChangeStopsWhenARebuildTookItsNodeAway)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    TYwlbNode* node = ListNode();
    // Queued, so it does not run here but when tvYwlbChange processes messages, which puts the
    // rebuild in the middle of that call. The tree nodes are replaced at that point, and node must
    // not be used afterwards.
    QMetaObject::invokeMethod(qApp, [this] { Form->ReloadModule(); }, Qt::QueuedConnection);
    Server->calls.clear();

    Form->tvYwlbChange(Form->tvYwlb, node);

    EXPECT_EQ(Server->CountOf(SwitchListMethod), 1) << "only the rebuild's own selection loaded";
    EXPECT_EQ(LinkedAction(Form->btnRefresh), List()->acRefresh);
}

TEST_F(WorkspaceForm, aSelectionChangeStopsWhenItsListWasFreed)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    TYwlbNode* node = ListNode();
    QPointer<TBaseListFrame> list = List();
    // The lambda holds a QPointer, so if the list were already gone it would delete null, which
    // does nothing.
    QMetaObject::invokeMethod(qApp, [list] { delete list.data(); }, Qt::QueuedConnection);
    Server->calls.clear();

    Form->tvYwlbChange(Form->tvYwlb, node);

    EXPECT_TRUE(list.isNull());
    // No request at all: the change notices that its list is gone before it loads or reads a
    // parameter.
    EXPECT_TRUE(Server->calls.isEmpty());
    EXPECT_EQ(LinkedAction(Form->btnRefresh), nullptr) << "the freed list's action is no longer linked";
}

TEST_F(WorkspaceForm, aSelectionChangeStopsWhenTheFormWasFreed)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    TYwlbNode* node = ListNode();
    QMetaObject::invokeMethod(qApp, [this] { FreeForm(); }, Qt::QueuedConnection);
    // FreeForm sets the member Form to null while the call below is still running, so the call is
    // made through a copy. After it returns the copy dangles, and only Form is looked at.
    TvqQuorvantelixForm* form = Form;
    Server->calls.clear();

    form->tvYwlbChange(form->tvYwlb, node);

    EXPECT_EQ(Form, nullptr);
    EXPECT_TRUE(Server->MethodsCalled(SwitchListMethod).isEmpty());
}

// ---- The selection option

TEST_F(WorkspaceForm, theSelectOptionSwitchesTicksCaptionAndLists)
{
    ShowForm();
    // Puts the two ticks, the button caption and the list's own mode into one string, as in "-/M
    // 多选 list:multi", so that a step which updates only some of them fails.
    auto state = [this] {
        return QStringLiteral("%1/%2 %3 list:%4")
            .arg(Form->N_SingleSelect->Checked() ? "S" : "-", Form->N_MultiSelect->Checked() ? "M" : "-",
                 Form->btnSelectOption->text(), List()->GetMultiSelect() ? "multi" : "single");
    };
    Form->N_MultiSelect->Click();
    EXPECT_EQ(state(), QStringLiteral("-/M 多选 list:multi"));
    Form->N_MultiSelect->Click();
    EXPECT_EQ(state(), QStringLiteral("-/M 多选 list:multi")) << "clicking the ticked item keeps it";
    Form->N_SingleSelect->Click();
    EXPECT_EQ(state(), QStringLiteral("S/- 单选 list:single"));
    // The button toggles between the modes, whereas a menu item always sets its own.
    Form->btnSelectOption->click();
    EXPECT_EQ(state(), QStringLiteral("-/M 多选 list:multi"));
    Form->btnSelectOption->click();
    EXPECT_EQ(state(), QStringLiteral("S/- 单选 list:single"));
    EXPECT_EQ(Form->N_MultiSelect->Hint(), QStringLiteral("多选模式，支持评量删除、撤销、复核"));
}

TEST_F(WorkspaceForm, theSelectOptionIsKeptAcrossARecreationOfTheForm)
{
    ShowForm();
    Form->N_MultiSelect->Click();
    FreeForm();

    ShowForm();
    EXPECT_TRUE(Form->N_MultiSelect->Checked());
    EXPECT_TRUE(List()->GetMultiSelect());
    // The way back is tested too: a stored multi-select has to be overwritten by single select.
    Form->N_SingleSelect->Click();
    FreeForm();

    ShowForm();
    EXPECT_TRUE(Form->N_SingleSelect->Checked());
    EXPECT_FALSE(List()->GetMultiSelect());
}

// ---- The chosen account set and the list request

TEST_F(WorkspaceForm, theListRequestCarriesFundIdAndVerify)
{
    ShowForm();
    Choose(QStringLiteral("12"));

    TXMLOperator expected(QStringLiteral("<Params/>"));
    expected.SetElement(QString(), QStringLiteral("FundID"), QStringLiteral("12"));
    expected.SetElement(QString(), QStringLiteral("Verify"), 0);
    // Compared with a list of one, so choosing the account set must send exactly one request.
    EXPECT_EQ(Server->RequestsOf(SwitchListMethod), QStringList{expected.XmlText()});
    // The expected text is built with TXMLOperator, so this pins down its literal form. Otherwise
    // a change in that class could go unnoticed.
    EXPECT_EQ(expected.XmlText(), QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>"));
}

TEST_F(WorkspaceForm, choosingAnAccountSetReloadsTheListAndReadsItsSwitchDate)
{
    // Row 1 belongs to account set 12 and row 2 to 13, so l_id tells which set was loaded. Only 12
    // is given a switch date.
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 1, 1, 0}, SwitchRow{2, 13, Dec01, 1, 0, 0, 0}};
    Server->SwitchDates[12] = QStringLiteral("2019-12-01");
    ShowForm();

    Choose(QStringLiteral("12"));
    EXPECT_EQ(Form->SwitchDateParam(), QStringLiteral("2019-12-01"));
    EXPECT_EQ(List()->ADODataSet1->FieldByName(QStringLiteral("l_id"))->AsInteger(), 1);

    Choose(QStringLiteral("13"));
    // The date of account set 12 must not linger after changing to one that has none.
    EXPECT_EQ(Form->SwitchDateParam(), QString());
    EXPECT_EQ(List()->ADODataSet1->FieldByName(QStringLiteral("l_id"))->AsInteger(), 2);
    EXPECT_EQ(Server->RequestsOf(QStringLiteral("Get_Account_SysParam")).last(),
              QStringLiteral("<Param FundID=\"13\" Param=\"LCCP_ZGXGFLHSQHRQ\" Default=\"\" Desc=\"\"/>"));
}

TEST_F(WorkspaceForm, anEmptiedChooserRefreshesWithoutSendingAndKeepsTheSwitchDate)
{
    Server->Rows = {SwitchRow{1, 12, Dec01, 1, 1, 1, 0}};
    Server->SwitchDates[12] = QStringLiteral("2019-12-01");
    ShowForm();
    Choose(QStringLiteral("12"));
    Server->calls.clear();

    Choose(QString());

    EXPECT_TRUE(Form->cb_ztbh->Value().isEmpty());
    EXPECT_TRUE(Server->calls.isEmpty());
    // Nothing was requested, so the row loaded for account set 12 is still in the list.
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 1);
    EXPECT_EQ(Form->SwitchDateParam(), QStringLiteral("2019-12-01"));
}

TEST_F(WorkspaceForm, theHostMessageChoosesTheAccountSetAndIsConsumed)
{
    Server->Rows = {SwitchRow{3, 13, Dec01, 1, 0, 0, 0}};
    ShowForm();

    THostMessageEvent message(WM_SETACCOUNTSET, SetAccountSetSubFunction, 13);
    // sendEvent delivers at once, so the event can live on the stack and the list is already
    // loaded when the checks follow.
    QCoreApplication::sendEvent(Form, &message);

    EXPECT_TRUE(message.Consumed);
    EXPECT_EQ(Form->cb_ztbh->Value(), QStringLiteral("13"));
    EXPECT_EQ(List()->ADODataSet1->RecordCount(), 1);
}

TEST_F(WorkspaceForm, anotherSubFunctionOfTheHostMessageChangesNothing)
{
    ShowForm();
    Choose(QStringLiteral("12"));
    Server->calls.clear();

    THostMessageEvent message(WM_SETACCOUNTSET, 9998, 13);
    QCoreApplication::sendEvent(Form, &message);

    // The message counts as handled even though its sub-function is not acted on, and the 13 it
    // carries is ignored.
    EXPECT_TRUE(message.Consumed);
    EXPECT_EQ(Form->cb_ztbh->Value(), QStringLiteral("12"));
    EXPECT_TRUE(Server->calls.isEmpty());
}

TEST_F(WorkspaceForm, theUsageLinkOpensTheInstructions)
{
    ShowForm();
    QStringList shown;
    // Takes the place of the modal loop: it notes the title and answers without showing the
    // dialog, so the click returns.
    SetUsageDialogRunner([&shown](TTvqQuorvantelixSysm& dialog) {
        shown.append(dialog.windowTitle());
        return mrCancel;
    });

    QTest::mouseClick(Form->lblWHSM, Qt::LeftButton);
    // The runner refers to the local list shown, so it is removed before that goes out of scope.
    SetUsageDialogRunner({});

    EXPECT_EQ(shown, QStringList{QStringLiteral("使用说明")});
}

TEST_F(WorkspaceForm, offersTheModuleInterfaceToTheHost)
{
    MakeForm();
    // Starts from a plain QWidget pointer, so the interface has to be found through Qt's
    // meta-object system and not through the static type.
    IModuleForm* module = qobject_cast<IModuleForm*>(static_cast<QWidget*>(Form));
    ASSERT_EQ(module, static_cast<IModuleForm*>(Form));
    void* object = nullptr;
    EXPECT_EQ(module->QueryInterface(IID_IModuleForm, &object), S_OK_RESULT);
    EXPECT_EQ(object, module);
    EXPECT_EQ(module->QueryInterface(QUuid::createUuid(), &object), E_NOINTERFACE_RESULT);
    // The pointer still held the module from the successful query, so null here shows that a
    // failed query clears it.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module->QueryModule(), 0);
    module->AddRef();
    module->Release();
    EXPECT_NE(Form->windowTitle(), QString()) << "reference counting never frees the form";
}

} // namespace
