// TvqQuorvantelixForm: the navigation tree, and how its nodes make and bind their lists.
#include "vqQuorvantelixForm.h"
#include "ui_vqQuorvantelixForm.h"

#include "ActionLink.h"
#include "Base_ListFrame.h"
#include "TAction.h"
#include "TApplication.h"
#include "TDBGridEh.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "YwlbNode.h"
#include "vqComboBook.h"
#include "vqQuorvantelixFrame.h"
#include "vqStrUtils.h"

#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Pictures of ilTreeView.
constexpr int kGroupPicture = 1;
constexpr int kListPicture = 2;
constexpr int kSelectedListPicture = 3;

// A node's picture, and the one it shows while selected.
QIcon NodeIcon(const TImageList* images, int picture, int selectedPicture)
{
    QIcon icon;
    icon.addPixmap(images->Pixmap(picture), QIcon::Normal);
    // Item views ask for the Selected mode on a selected row, so the picture changes without any
    // handler.
    icon.addPixmap(images->Pixmap(selectedPicture), QIcon::Selected);
    return icon;
}

// Stops the tree repainting its nodes while it is refilled; resumes also on error.
class TTreeUpdateGuard {
public:
    // The former state is kept and restored, so a guard inside an already suspended stretch does
    // not switch repainting on too early.
    explicit TTreeUpdateGuard(QTreeWidget* tree) : FTree(tree), FWasEnabled(tree->updatesEnabled())
    {
        FTree->setUpdatesEnabled(false);
    }
    ~TTreeUpdateGuard() { FTree->setUpdatesEnabled(FWasEnabled); }
    TTreeUpdateGuard(const TTreeUpdateGuard&) = delete;
    TTreeUpdateGuard& operator=(const TTreeUpdateGuard&) = delete;

private:
    QTreeWidget* FTree;
    bool FWasEnabled;
};

// The tree's nodes in tree order (each node before its children).
QList<QTreeWidgetItem*> AllNodes(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.append(*it);
    return nodes;
}

} // namespace

void TvqQuorvantelixForm::BuildNavigationTree()
{
    // Clearing the tree deletes the nodes, so the old pointer would dangle. AddModuleNode also
    // fills it only while it is null, which makes the first node added the one to select.
    FFirstListNode = nullptr;
    {
        const TTreeUpdateGuard suspended(tvYwlb);
        // Must come before clear(): the nodes hold the references to their lists, and once they
        // are gone only FReleasedLists still leads to them.
        ReleaseListsOfNodes();
        tvYwlb->clear();
        // Path and caption are the same text without a "|", so this gives one group node with one
        // list node of the same name beneath it.
        AddModuleNode(SwitchCaption, SwitchCaption, SwitchListNodeKind, &CreateQuorvantelixFrame);
        tvYwlb->expandAll();
    }
    // Selecting the node raises currentChanged, which leads to tvYwlbChange; that is where the
    // list is made and the released ones are freed.
    if (FFirstListNode != nullptr)
        tvYwlb->setCurrentItem(FFirstListNode);
}

void TvqQuorvantelixForm::AddModuleNode(const QString& Path, const QString& Caption, int32_t Kind,
                                        TFrameCreator Creator)
{
    if (Creator == nullptr)
        return;
    const QString path = Path.trimmed();
    TYwlbNode* parent = nullptr;
    if (!path.isEmpty()) {
        // For "a|b", the first round looks for "a" in the whole tree, since parent is still null,
        // and the second looks for "b" only among the children of "a". An empty path skips this
        // and the node goes to the top level.
        for (const QString& piece : StrToArray(path, QStringLiteral("|")))
            parent = FindOrAddGroupNode(piece, parent);
    }

    auto* node = new TYwlbNode();
    node->setIcon(0, NodeIcon(ilTreeView, kListPicture, kSelectedListPicture));
    node->NodeKind = Kind;
    node->FrameCreator = Creator;
    node->setText(0, Caption);
    if (parent != nullptr)
        parent->addChild(node);
    else
        tvYwlb->addTopLevelItem(node);

    if (FFirstListNode == nullptr)
        FFirstListNode = node;
}

TYwlbNode* TvqQuorvantelixForm::FindOrAddGroupNode(const QString& Text, TYwlbNode* Parent)
{
    if (Parent != nullptr) {
        // Only direct children count, and the search runs backwards, so the last of several nodes
        // with equal text is taken.
        for (int i = Parent->childCount() - 1; i >= 0; --i)
            if (Parent->child(i)->text(0) == Text)
                if (auto* node = dynamic_cast<TYwlbNode*>(Parent->child(i)))
                    return node;
    } else {
        const QList<QTreeWidgetItem*> nodes = AllNodes(tvYwlb);
        for (auto it = nodes.crbegin(); it != nodes.crend(); ++it)
            if ((*it)->text(0) == Text)
                if (auto* node = dynamic_cast<TYwlbNode*>(*it))
                    return node;
    }

    // The group is given no FrameCreator here: tvYwlbChanging turns down a node that has neither a
    // creator nor a list.
    auto* group = new TYwlbNode();
    group->setIcon(0, NodeIcon(ilTreeView, kGroupPicture, kGroupPicture));
    group->setText(0, Text);
    if (Parent != nullptr)
        Parent->addChild(group);
    else
        tvYwlb->addTopLevelItem(group);
    return group;
}

void TvqQuorvantelixForm::tvYwlbChanging(QObject* Sender, QTreeWidgetItem* Node, bool& AllowChange)
{
    const auto* node = dynamic_cast<const TYwlbNode*>(Node);
    AllowChange = node != nullptr && (node->FrameCreator != nullptr || node->ListFrame != nullptr);
}

void TvqQuorvantelixForm::tvYwlbCollapsing(QObject* Sender, QTreeWidgetItem* Node, bool& AllowCollapse)
{
    // The itemCollapsed handler reads this refusal and expands the node again.
    AllowCollapse = false;
}

void TvqQuorvantelixForm::tvYwlbChange(QObject* Sender, QTreeWidgetItem* Node)
{
    if (Destroying())
        return;
    auto* node = dynamic_cast<TYwlbNode*>(Node);
    if (node == nullptr)
        return;

    // A node makes its list once and later selections reuse it. If the creator returns null, the
    // check after ProcessMessages ends the call, and the next selection tries again.
    if (!node->ListFrame && node->FrameCreator != nullptr) {
        TBaseListFrame* list =
            node->FrameCreator(this, node->NodeKind, TGetParamsEvent(this, &TvqQuorvantelixForm::GetListParams));
        node->ListFrame = list;
        if (list != nullptr) {
            list->SetSortEnabled(true);
            list->SetVerifyEnabled(FVerifyEnabled);
            // N_SelectOptionClick reaches only lists that already exist, so a list made later has
            // to pick up the current choice here.
            list->SetMultiSelect(N_MultiSelect->Checked());
            list->SetMultiSelectAction(TMultiSelectAction(this, &TvqQuorvantelixForm::ListSelectAction));
            AddHistoryMenuItem(list);
        }
    }

    // The waiting messages may close the form or rebuild the tree: what is gone by then is
    // not touched.
    const QPointer<TvqQuorvantelixForm> self(this);
    // A tree item is no QObject and QPointer cannot watch it; this weak pointer expires with the
    // node instead.
    const std::weak_ptr<const int> nodeAlive = node->Alive();
    ProcessMessages();
    // The order matters: self is tested before Destroying() touches the form, and nodeAlive before
    // ListFrame is read from the node.
    if (self.isNull() || Destroying() || nodeAlive.expired() || !node->ListFrame)
        return;

    TBaseListFrame* list = node->ListFrame;
    list->RefreshFrame();
    list->BringToFront();
    BindToolBar(list);
    // The keyboard reaches the list last, after the parameter bar and its link.
    QWidget::setTabOrder(lblWHSM, list->DBGridEh1);
    BindReportActions(list, node->text(0));
    // Comes after both bindings, because until then the buttons may still be linked to actions of
    // a list that is about to be deleted.
    FreeReleasedLists(list);
    // Reading here also clears FSwitchDateRereadDue, so a reread that GetListParams has queued for
    // this load finds nothing left to do.
    ReadSwitchDateParam();
}

void TvqQuorvantelixForm::BindToolBar(TBaseListFrame* list)
{
    // These actions belong to the list, not to the form, so the buttons must be linked anew
    // whenever another list is bound.
    LinkAction(btnRefresh, list->acRefresh, ImageList);
    LinkAction(btnFind, list->acFind, ImageList);
    LinkAction(btnClose, list->acClose, ImageList);
    LinkAction(btnVerify, list->acVerify, ImageList);
    LinkAction(btnUndo, list->acUndo, ImageList);
}

void TvqQuorvantelixForm::ReleaseListsOfNodes()
{
    for (QTreeWidgetItem* item : AllNodes(tvYwlb)) {
        auto* node = dynamic_cast<TYwlbNode*>(item);
        // Nodes whose list was never made, or is already gone, add nothing.
        if (node != nullptr && node->ListFrame)
            FReleasedLists.append(node->ListFrame);
    }
}

void TvqQuorvantelixForm::FreeReleasedLists(const TBaseListFrame* keep)
{
    // Nothing reaches a list of a removed node any more once the tool bar is bound to the new
    // one: it would only lie hidden behind it until the form goes.
    const QList<QPointer<TBaseListFrame>> released = std::exchange(FReleasedLists, {});
    // The member was emptied before this loop, so anything that runs during a deletion sees no
    // half-deleted entries in it.
    for (const QPointer<TBaseListFrame>& list : released) {
        // The pointer is null when the list has been freed elsewhere in the meantime, and the list
        // just bound is spared.
        if (list && list != keep)
            delete list.data();
    }
}

TYwlbNode* TvqQuorvantelixForm::SelectedNode() const
{
    return dynamic_cast<TYwlbNode*>(tvYwlb->currentItem());
}

TBaseListFrame* TvqQuorvantelixForm::SelectedList() const
{
    const TYwlbNode* node = SelectedNode();
    // Callers get null both when no node is selected and when the selected node has no list yet,
    // so they must test the result.
    return node != nullptr ? node->ListFrame.data() : nullptr;
}
