// Record actions: the target node ID, enabling, reloads, refresh, close, the view handler,
// double clicks, copy keys and bringing a frame to the front.
#include "ListFrameBehaviourTestSupport.h"

#include "TAction.h"
#include "TActionList.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "VariantList.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTest>
#include <ostream>
#include <vector>

namespace {

// ---- The target node ID ----

// One record action: the action, and how to install a handler on its event.
struct RecordActionCase {
    const char* name;
    // Pointers to members let one test body drive all six actions, looked up on the frame of the
    // running test.
    TAction* TBaseListFrame::*action;
    void (TBaseListFrame::*setEvent)(const TEditNodeEvent&);
};

class RecordActions : public ListFrameFixture, public ::testing::WithParamInterface<RecordActionCase> {
protected:
    // Installs a recording handler answering `changed`; returns what it received, as text.
    void InstallHandler(bool changed)
    {
        (Frame->*GetParam().setEvent)(TEditNodeEvent([this, changed](const Variant& id) {
            // Received grows with each call in a test, so its joined text shows how often the
            // handler ran as well as for which record.
            Received << id.ToString();
            return changed;
        }));
    }
    void Execute()
    {
        // Resolved when called, because the frame is created anew for each test while the case
        // holds just the member.
        TAction* action = Frame->*GetParam().action;
        // The verify actions are enabled by their owner, never by the frame.
        action->SetEnabled(true);
        action->Execute();
    }
    QStringList Received;
};

TEST_P(RecordActions, shouldActOnTheCurrentRecordInSingleSelect)
{
    Load(5);
    GoTo(3);
    InstallHandler(false);
    Execute();
    EXPECT_EQ(Received.join(','), "3");
}

TEST_P(RecordActions, shouldActOnTheFirstSelectedRecordInMultiSelect)
{
    Load(5);
    GoTo(2);
    // Switching multi-select on takes the current record into the selection, so record 2 is
    // selected first and the Ctrl+click adds 4 behind it. Record 5 is then current without being
    // selected, which separates the two possible targets.
    Frame->SetMultiSelect(true);                                // A = 2
    Click(CellCenter("vc_name", 4), Qt::LeftButton, Qt::ControlModifier);   // B = 4
    GoTo(5);                                                    // C current
    InstallHandler(false);
    Execute();
    EXPECT_EQ(Received.join(','), "2");
}

TEST_P(RecordActions, shouldDoNothingWithoutATarget)
{
    Load(5);
    Frame->SetMultiSelect(true);
    // After Load the first record is current and multi-select has just selected it; a click on its
    // check box leaves the selection empty while a current record still exists.
    Click(CellCenter("_Select", 1));   // the only selected record is unselected
    ASSERT_EQ(SelectionText(), "");
    // Answers true, so that a handler called by mistake would also ask for a reload.
    InstallHandler(true);
    Execute();
    EXPECT_TRUE(Received.isEmpty());
}

TEST_P(RecordActions, shouldReloadOnTheRecordOnlyWhenTheHandlerSaysSo)
{
    Load(5);
    GoTo(4);
    InstallHandler(false);
    // Load itself counts as a refresh, so the test compares with the count at this point and not
    // with zero.
    const int before = RefreshCount;
    Execute();
    EXPECT_EQ(RefreshCount, before);
    InstallHandler(true);
    Execute();
    // Viewing changes no data, so the open action ignores the handler's answer, while the other
    // five reload once on true.
    const bool reloads = GetParam().action != &TBaseListFrame::acOpen;
    EXPECT_EQ(RefreshCount, before + (reloads ? 1 : 0));
    EXPECT_EQ(CurrentId(), 4);
}

// The case names become part of the test names, so they must consist of letters, digits or
// underscores and be unique.
INSTANTIATE_TEST_SUITE_P(
    Actions, RecordActions,
    ::testing::Values(RecordActionCase{"view", &TBaseListFrame::acOpen, &TBaseListFrame::SetOnOpenNode},
                      RecordActionCase{"edit", &TBaseListFrame::acEdit, &TBaseListFrame::SetOnEditNode},
                      RecordActionCase{"delete", &TBaseListFrame::acDel, &TBaseListFrame::SetOnDelNode},
                      RecordActionCase{"verify", &TBaseListFrame::acVerify, &TBaseListFrame::SetOnVerifyNode},
                      RecordActionCase{"undo", &TBaseListFrame::acUndo, &TBaseListFrame::SetOnUndoNode},
                      RecordActionCase{"unverify", &TBaseListFrame::acUnVerify, &TBaseListFrame::SetOnUnVerifyNode}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- New ----

struct AddCase {
    const char* name;
    bool changed;
    // The handler receives a Null id and may fill it in; the reload then looks for that record.
    int newId;       // 0: NodeID left Null
    int expectedId;  // current record afterwards
    int reloads;
};

class AddAction : public ListFrameFixture, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddAction, shouldReloadOnTheNodeIDTheHandlerLeft)
{
    Load(5);
    GoTo(2);
    Frame->SetOnAddNode(TAddNodeEvent([this](Variant& id) {
        EXPECT_TRUE(id.IsNull());
        // The row is added on the server in all three cases, so whether the list lands on it
        // depends on what the handler answers and not on what exists.
        ServerRows.push_back({6, "新", 1.0, 1, "u1"});
        if (GetParam().newId)
            id = GetParam().newId;
        return GetParam().changed;
    }));
    // Counting from here leaves out the refresh made by Load.
    const int before = RefreshCount;
    Frame->acAdd->Execute();
    EXPECT_EQ(RefreshCount - before, GetParam().reloads);
    EXPECT_EQ(CurrentId(), GetParam().expectedId);
}

// With true and 6 the list reloads and lands on 6. With true and no id it reloads but stays on 2.
// With false the id 6 is disregarded, so the list neither reloads nor moves.
INSTANTIATE_TEST_SUITE_P(Actions, AddAction,
                         ::testing::Values(AddCase{"landsOnTheNewRecord", true, 6, 6, 1},
                                           AddCase{"staysWithoutANodeID", true, 0, 2, 1},
                                           AddCase{"noReloadWhenUnchanged", false, 6, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFrameFixture, shouldOfferNewOnAnUnloadedList)
{
    int calls = 0;
    Frame->SetOnAddNode(TAddNodeEvent([&](Variant&) {
        ++calls;
        return false;
    }));
    // Load has not been called, so there is no current record. New needs no target, unlike the
    // actions that work on a record.
    EXPECT_TRUE(Frame->acAdd->Execute());
    EXPECT_EQ(calls, 1);
}

// ---- Delete and the row it lands on ----

struct DeleteCase {
    const char* name;
    int rows;
    // Record numbers count from 1.
    int deletedRecNo;
    int expectedRecNo;
};

class DeleteAction : public ListFrameFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteAction, shouldLandOnTheSameRowOrTheLastOne)
{
    Load(GetParam().rows);
    // Goes to the row by position, since the expectation is about positions too: the record number
    // after the reload, not the id found there.
    Frame->dsData->DataSet()->SetRecNo(GetParam().deletedRecNo);
    Frame->SetOnDelNode(TEditNodeEvent([this](const Variant& id) {
        DeleteOnServer({id.ToInt()});
        return true;
    }));
    Frame->acDel->Execute();
    EXPECT_EQ(Frame->dsData->DataSet()->RecNo(), GetParam().expectedRecNo);
}

// Deleting row 5 of 10 moves the next record up into position 5. Deleting row 5 of 5 leaves four
// rows, so the position falls back to 4.
INSTANTIATE_TEST_SUITE_P(Actions, DeleteAction,
                         ::testing::Values(DeleteCase{"inTheMiddle", 10, 5, 5}, DeleteCase{"theLastRow", 5, 5, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Enabling ----

struct EnablingCase {
    const char* name;
    int rows;
    bool multiSelect;
    bool emptySelection;
    bool enabled;
};

class SelectUpdate : public ListFrameFixture, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(SelectUpdate, shouldEnableViewEditAndDeleteOnlyWithATarget)
{
    Load(GetParam().rows);
    Frame->SetMultiSelect(GetParam().multiSelect);
    // Record 1 is the one that multi-select took in, so this click empties the selection.
    if (GetParam().emptySelection)
        Click(CellCenter("_Select", 1));
    for (TAction* action : {Frame->acOpen, Frame->acEdit, Frame->acDel}) {
        // Update works out the enabled state at once, without waiting for the application to
        // become idle.
        action->Update();
        EXPECT_EQ(action->Enabled(), GetParam().enabled) << action->Name().toStdString();
    }
    // New stays enabled in all four cases, including the empty list and the empty selection.
    Frame->acAdd->Update();
    EXPECT_TRUE(Frame->acAdd->Enabled());
}

// The last two cases have the same three rows and a current record. They differ in the selection
// alone, which shows that in multi-select the current record does not count as a target.
INSTANTIATE_TEST_SUITE_P(Actions, SelectUpdate,
                         ::testing::Values(EnablingCase{"singleSelectWithRecords", 3, false, false, true},
                                           EnablingCase{"singleSelectOnAnEmptyList", 0, false, false, false},
                                           EnablingCase{"multiSelectWithASelection", 3, true, false, true},
                                           EnablingCase{"multiSelectWithAnEmptySelection", 3, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFrameFixture, shouldDisableAnActionWithoutExecuteHandler)
{
    Load(3);
    // Records are loaded, so the missing handler is what disables the action here.
    Frame->acEdit->SetOnExecute({});
    Frame->acEdit->Update();
    EXPECT_FALSE(Frame->acEdit->Enabled());
}

// ---- Refresh ----

TEST_F(ListFrameFixture, shouldSelectTheCurrentRecordWhenF5FindsTheSelectionGone)
{
    Load(5);
    Frame->SetMultiSelect(true);
    // A plain click makes record 3 the whole selection, so deleting it on the server leaves
    // nothing of the selection for the reload to keep.
    Click(CellCenter("vc_name", 3));
    DeleteOnServer({3});
    Frame->DBGridEh1->setFocus();
    QTest::keyClick(Frame->DBGridEh1, Qt::Key_F5);
    // Asserted because Get(0) below needs an entry.
    ASSERT_EQ(Frame->Selection()->Count(), 1);
    EXPECT_EQ(Frame->Selection()->Get(0).ToInt(), CurrentId());
}

// ---- Close ----

TEST_F(ListFrameFixture, shouldCloseTheContainingFormThroughItsNormalClose)
{
    Load(2);
    // Captured by reference, so the same query handler refuses the first close and allows the
    // second.
    bool refuse = true;
    int asked = 0;
    Form->SetOnCloseQuery(TForm::TCloseQueryEvent([&](QObject*, bool& canClose) {
        ++asked;
        canClose = !refuse;
    }));
    Frame->acClose->Execute();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Form->isVisible());
    refuse = false;
    Frame->acClose->Execute();
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(ListFrameFixture, shouldDoNothingOnCloseWithoutAForm)
{
    // Created without a parent, so no form is found above it and the action has nothing to close.
    TBaseListFrame alone;
    alone.show();
    alone.acClose->Execute();
    EXPECT_TRUE(alone.isVisible());
}

// Where the frame sits: the form that holds it inside a host's window, inside another form,
// or no form at all.
class CloseAction : public ListFrameFixture {
protected:
    // Records each close query of `form`, answering `allow`.
    void AskOn(TForm* form, const QString& name)
    {
        form->SetOnCloseQuery(TForm::TCloseQueryEvent([this, name](QObject*, bool& canClose) {
            // Allow is read when the query arrives, not when the handler is installed, so a test
            // can change the answer between two closes.
            Asked << name;
            canClose = Allow;
        }));
    }
    QStringList Asked;
    bool Allow = false;
};

TEST_F(CloseAction, shouldCloseTheFormInsideTheHostsWindowNotTheWindow)
{
    QWidget host;
    auto* form = new TForm(&host);
    auto* frame = new TBaseListFrame(form);
    AskOn(form, "form");
    // Shown after its children have been created, so that they become visible with it and the
    // checks on the form mean something.
    host.show();

    frame->acClose->Execute();
    EXPECT_EQ(Asked.join(','), "form");
    EXPECT_TRUE(form->isVisible()) << "the form refused";
    Allow = true;
    frame->acClose->Execute();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(host.isVisible()) << "the host's window is the host's to close";
}

TEST_F(CloseAction, shouldCloseTheOutermostForm)
{
    TForm outer;
    auto* inner = new TForm(&outer);
    auto* frame = new TBaseListFrame(inner);
    AskOn(&outer, "outer");
    AskOn(inner, "inner");
    // Both forms would agree to close, so a missing "inner" in Asked means it was not consulted,
    // not that it refused.
    Allow = true;
    outer.show();

    frame->acClose->Execute();
    EXPECT_EQ(Asked.join(','), "outer");
    EXPECT_FALSE(outer.isVisible());
}

TEST_F(CloseAction, shouldDoNothingInAWindowThatIsNoForm)
{
    // A plain QWidget is a window but no TForm; the search for a form goes by type, not by being
    // the top-level window.
    QWidget window;
    auto* frame = new TBaseListFrame(&window);
    window.show();
    frame->acClose->Execute();
    EXPECT_TRUE(window.isVisible());
}

// ---- The view handler ----

TEST_F(ListFrameFixture, shouldShowTheViewActionOnceAViewHandlerIsAssigned)
{
    EXPECT_FALSE(Frame->acOpen->Visible());
    EXPECT_FALSE(Frame->Nac_Sep1->Visible());
    EXPECT_TRUE(Frame->NacEdit->Default());
    // Assigning the handler is what reveals the action, its menu item and the separator, and moves
    // the default mark from edit to view. What the handler returns plays no part, as it is not
    // called here.
    Frame->SetOnOpenNode(TEditNodeEvent([](const Variant&) { return false; }));
    EXPECT_TRUE(Frame->acOpen->Visible());
    EXPECT_TRUE(Frame->NacOpen->Visible());
    EXPECT_TRUE(Frame->Nac_Sep1->Visible());
    EXPECT_TRUE(Frame->NacOpen->Default());
    EXPECT_FALSE(Frame->NacEdit->Default());
    EXPECT_EQ(Frame->PopupMenu1->DefaultItem(), Frame->NacOpen);
}

TEST_F(ListFrameFixture, shouldKeepTheViewActionShownWhenTheHandlerIsCleared)
{
    Load(3);
    Frame->SetOnOpenNode(TEditNodeEvent([](const Variant&) { return false; }));
    // Clearing the handler does not hide the action again, so the action can still be executed and
    // must cope with having no handler.
    Frame->SetOnOpenNode({});
    EXPECT_TRUE(Frame->acOpen->Visible());
    EXPECT_TRUE(Frame->Nac_Sep1->Visible());
    const int before = RefreshCount;
    Frame->acOpen->Execute();
    EXPECT_EQ(RefreshCount, before);
}

// ---- Double click ----

class DoubleClicks : public ListFrameFixture {
protected:
    void Track()
    {
        // Both handlers answer false, so a double click causes no reload between the two entries.
        // Assigning the view handler also makes its menu item visible, which is why both entries
        // run.
        Frame->SetOnEditNode(TEditNodeEvent([this](const Variant& id) {
            Events << "edit:" + id.ToString();
            return false;
        }));
        Frame->SetOnOpenNode(TEditNodeEvent([this](const Variant& id) {
            Events << "open:" + id.ToString();
            return false;
        }));
    }
    QStringList Events;
};

struct DoubleClickCase {
    const char* name;
    const char* where;   // "row", "indicator", "title", "right"
    // Events are joined in the order they arrive, so "edit:3,open:3" also fixes that edit runs
    // before view.
    const char* expected;
};

class DoubleClickPlaces : public DoubleClicks, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickPlaces, shouldRunTheEditThenTheViewEntryOnlyOnDataRows)
{
    Load(4);
    Track();
    // Held as a QString so that the comparisons below compare text, not the addresses of two
    // literals.
    const QString where = GetParam().where;
    QPoint point;
    if (where == "row")
        point = CellCenter("vc_name", 3);
    else if (where == "indicator")
        point = IndicatorCenter(3);
    else if (where == "title")
        point = TitleCenter("vc_name");
    else
        point = QPoint(Frame->DBGridEh1->viewport()->width() - 3, CellCenter("vc_name", 3).y());
    DoubleClick(point);
    EXPECT_EQ(Events.join(','), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Actions, DoubleClickPlaces,
                         ::testing::Values(DoubleClickCase{"dataRow", "row", "edit:3,open:3"},
                                           DoubleClickCase{"indicator", "indicator", "edit:3,open:3"},
                                           DoubleClickCase{"title", "title", ""},
                                           DoubleClickCase{"rightOfTheLastColumn", "right", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoubleClicks, shouldSkipTheEntriesWhoseMenuItemsAreHidden)
{
    Load(4);
    Track();
    // The edit handler is still assigned; a hidden menu item alone is enough to skip it.
    Frame->NacEdit->SetVisible(false);
    DoubleClick(CellCenter("vc_name", 2));
    EXPECT_EQ(Events.join(','), "open:2");
}

TEST_F(DoubleClicks, shouldDoNothingWithEditHiddenAndNoViewHandler)
{
    Load(4);
    int edits = 0;
    // Track is not used here, because it would assign a view handler and so bring the view entry
    // into play.
    Frame->SetOnEditNode(TEditNodeEvent([&](const Variant&) {
        ++edits;
        return false;
    }));
    Frame->NacEdit->SetVisible(false);
    DoubleClick(CellCenter("vc_name", 2));
    EXPECT_EQ(edits, 0);
    // The single refresh is the one made by Load.
    EXPECT_EQ(RefreshCount, 1);
}

TEST_F(DoubleClicks, shouldCallTheClickHandlerOfAnEntryWithoutAction)
{
    Load(4);
    QStringList calls;
    // Without an action the entry is left with its own caption, visibility and click handler, so
    // these are set on the item itself.
    Frame->NacEdit->SetAction(nullptr);
    Frame->NacEdit->SetCaption("编辑");
    Frame->NacEdit->SetVisible(true);
    Frame->NacEdit->SetOnClick(TNotifyEvent([&](QObject* sender) {
        // The sender must be the menu item, as it would be if the entry were chosen from the menu.
        calls << (sender == Frame->NacEdit ? "click:NacEdit" : "click:?");
    }));
    DoubleClick(CellCenter("vc_name", 2));
    EXPECT_EQ(calls.join(','), "click:NacEdit");
}

TEST_F(DoubleClicks, shouldFallBackToTheEditActionForAnEntryWithNeitherActionNorHandler)
{
    Load(4);
    Track();
    Frame->NacEdit->SetAction(nullptr);
    Frame->NacEdit->SetCaption("编辑");
    Frame->NacEdit->SetVisible(true);
    // Track made the view entry visible; hiding it leaves edit as the one entry that can run.
    Frame->NacOpen->SetVisible(false);
    DoubleClick(CellCenter("vc_name", 2));
    EXPECT_EQ(Events.join(','), "edit:2");
}

TEST_F(DoubleClicks, shouldActOnTheRowThatTheFirstPressSelectedInMultiSelect)
{
    Load(5);
    Track();
    // This selects record 1. The first press on row 4 replaces that selection, so both entries act
    // on 4 and 4 is all that stays selected.
    Frame->SetMultiSelect(true);
    DoubleClick(CellCenter("vc_name", 4));
    EXPECT_EQ(Events.join(','), "edit:4,open:4");
    EXPECT_EQ(SelectionText(), "4");
}

// With MultiSelectEx the first press of a double click adds the row to the selection or takes
// it out (OnCanSelect may refuse it); what is selected then decides whether anything runs.
struct ExDoubleClickCase {
    const char* name;
    // Rows to select, in the order of the Ctrl+clicks; the selection text is expected in the same
    // order.
    std::vector<int> selectedBefore;
    int clicked;
    bool refuseClicked;     // OnCanSelect refuses the double-clicked row
    const char* expected;   // the events the double click raises
    friend void PrintTo(const ExDoubleClickCase& c, std::ostream* os) { *os << c.name; }
};

class ExDoubleClicks : public DoubleClicks, public ::testing::WithParamInterface<ExDoubleClickCase> {};

TEST_P(ExDoubleClicks, shouldActOnTheDoubleClickedRowOnlyWhileRecordsStaySelected)
{
    // Given a list with MultiSelectEx and the rows of the case selected by Ctrl+clicks
    Load(5);
    Track();
    Frame->SetMultiSelect(true);
    Frame->SetMultiSelectEx(true);
    // Multi-select has already taken in the current record, which would otherwise be mixed into
    // the rows of the case.
    Click(TitleCenter("_Select"));   // none selected
    QStringList selected;
    for (int id : GetParam().selectedBefore) {
        Click(CellCenter("vc_name", id), Qt::LeftButton, Qt::ControlModifier);
        selected << QString::number(id);
    }
    ASSERT_EQ(SelectionText(), selected.join(','));
    const int clicked = GetParam().clicked;
    // Installed after the preparing clicks, so it can refuse nothing but the press of the double
    // click.
    if (GetParam().refuseClicked)
        Frame->SetOnCanSelect(TCanSelectEvent([clicked](const Variant& id, bool& canSelect) {
            canSelect = id.ToString() != QString::number(clicked);
        }));

    // When the row is double-clicked
    DoubleClick(CellCenter("vc_name", clicked));

    // Then the edit and view entries run on it, or nothing runs
    EXPECT_EQ(Events.join(','), GetParam().expected);
}

// With {2} selected, pressing 4 gives {2, 4} and the entries run on 4, not on the first selected
// record. With {2, 4}, pressing 4 leaves {2}; something is still selected, so they run on 4 all
// the same. With {4} the press empties the selection and nothing runs.
INSTANTIATE_TEST_SUITE_P(
    Actions, ExDoubleClicks,
    ::testing::Values(ExDoubleClickCase{"addsTheRow", {2}, 4, false, "edit:4,open:4"},
                      ExDoubleClickCase{"takesOutOneOfTwo", {2, 4}, 4, false, "edit:4,open:4"},
                      ExDoubleClickCase{"takesOutTheOnlyOne", {4}, 4, false, ""},
                      ExDoubleClickCase{"refusedWithNothingSelected", {}, 4, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoubleClicks, shouldRunNothingWithAnEmptySelection)
{
    Load(5);
    Track();
    Frame->SetMultiSelect(true);
    // Takes out record 1, which multi-select had selected, so the selection is empty before the
    // double click.
    Click(CellCenter("_Select", 1));
    QTest::mouseMove(Frame->DBGridEh1->viewport(), CellCenter("_Select", 3));
    // The second press of a double click in the check-box column toggles again: only the
    // double click itself is sent here.
    QTest::mouseDClick(Frame->DBGridEh1->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter("_Select", 3));
    EXPECT_EQ(Events.join(','), "");
}

// ---- Copy keys ----

struct CopyCase {
    const char* name;
    const char* field;
    Qt::KeyboardModifiers modifiers;
    const char* expected;   // the clipboard afterwards
};

class CopyKeys : public ListFrameFixture, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyKeys, shouldCopyTheFieldOrTheShownText)
{
    Load(3);
    // The cases click in the _Select and L_XGBZ columns, so multi-select and verification are
    // switched on before the click.
    Frame->SetMultiSelect(true);
    Frame->SetVerifyEnabled(true);
    Click(CellCenter(GetParam().field, 1), Qt::LeftButton, Qt::NoModifier);
    // The copy keys work on the selected column, so a click that missed it would make the
    // clipboard check meaningless.
    ASSERT_EQ(Frame->DBGridEh1->SelectedColumn(), Column(GetParam().field));
    // A known text tells copying nothing apart from copying an empty string.
    QApplication::clipboard()->setText("untouched");
    GoTo(1);   // status 1, shown as 新增
    QTest::keyClick(Frame->DBGridEh1, Qt::Key_C, GetParam().modifiers);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(GetParam().expected));
}

const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Ctrl+C gives the stored status 1, and adding Shift gives the word shown for it; Alt on top
// changes nothing. The amount is copied with its formatting, as 1,234.50.
INSTANTIATE_TEST_SUITE_P(
    Actions, CopyKeys,
    ::testing::Values(CopyCase{"ctrlCCopiesTheStatusCode", "L_XGBZ", Qt::ControlModifier, "1"},
                      CopyCase{"ctrlShiftCCopiesTheStatusWord", "L_XGBZ", CtrlShift, "新增"},
                      CopyCase{"ctrlCCopiesTheFormattedAmount", "n_je", Qt::ControlModifier, "1,234.50"},
                      CopyCase{"ctrlAltShiftCStillCopiesTheShownText", "L_XGBZ",
                               CtrlShift | Qt::AltModifier, "新增"},
                      CopyCase{"ctrlCInTheSelectionColumnCopiesNothing", "_Select", Qt::ControlModifier,
                               "untouched"},
                      CopyCase{"plainCCopiesNothing", "vc_name", Qt::NoModifier, "untouched"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Two frames on one form ----

TEST_F(ListFrameFixture, shouldGiveTheSharedShortcutsToTheFrameBroughtToTheFront)
{
    auto* second = new TBaseListFrame(Form.get());
    Form->layout()->addWidget(second);
    Load(2);
    QStringList inserts;
    Frame->SetOnAddNode(TAddNodeEvent([&](Variant&) {
        inserts << "first";
        return false;
    }));
    second->SetOnAddNode(TAddNodeEvent([&](Variant&) {
        inserts << "second";
        return false;
    }));
    // Each frame has registered its own action list with the form, and both lists hold the Insert
    // shortcut, so their order decides which one answers.
    ASSERT_EQ(Form->ActionListCount(), 2);

    const auto pressInsert = [&] {
        // Sent to the form and not to a frame, so the receiver depends on the order of the action
        // lists.
        QTest::keyClick(Form.get(), Qt::Key_Insert);
        ProcessEvents();
    };
    second->SetZOrder(true);
    EXPECT_EQ(Form->ActionList(0), second->ActionList1);
    // Coming to the front also moves the focus, to the proxy if the frame has one and otherwise to
    // the frame itself.
    EXPECT_EQ(Form->focusWidget(), second->focusProxy() ? second->focusProxy() : second);
    pressInsert();
    Frame->SetZOrder(true);
    EXPECT_EQ(Form->ActionList(0), Frame->ActionList1);
    pressInsert();
    // Sending back a frame that is already behind must leave the order as it is, so the third
    // Insert goes to the first frame again.
    second->SetZOrder(false);
    EXPECT_EQ(Form->ActionList(0), Frame->ActionList1);
    pressInsert();
    EXPECT_EQ(inserts.join(','), "second,first,first");
}

TEST_F(ListFrameFixture, shouldNotLetAKeyOfTheEmptyFrontFrameReachTheFrameBehindIt)
{
    // Given a loaded frame behind an empty one brought to the front.
    Load(2);
    auto* front = new TBaseListFrame(Form.get());
    Form->layout()->addWidget(front);
    QStringList deleted;
    const auto recordDeletes = [&](TBaseListFrame* frame, const QString& name) {
        // The list is captured by reference and the name by value, because name is a parameter
        // that no longer exists when the handler runs.
        frame->SetOnDelNode(TEditNodeEvent([&deleted, name](const Variant& id) {
            deleted << name + ":" + id.ToString();
            return false;
        }));
    };
    recordDeletes(Frame, "behind");
    recordDeletes(front, "front");
    front->SetZOrder(true);
    // Both states are brought up to date and asserted: a disabled action in front and an enabled
    // one behind is the one arrangement in which the key could slip through to the wrong frame.
    front->acDel->Update();
    Frame->acDel->Update();
    ASSERT_FALSE(front->acDel->Enabled());
    ASSERT_TRUE(Frame->acDel->Enabled());

    QTest::keyClick(Form.get(), Qt::Key_Delete);
    ProcessEvents();

    EXPECT_EQ(deleted.join(','), "");
}

// ---- Faults ----

TEST_F(ListFrameFixture, shouldReportARaisingRecordHandlerAndNotReload)
{
    Load(3);
    // The return type is spelt out because a lambda that just throws would otherwise be deduced as
    // returning void.
    Frame->SetOnEditNode(TEditNodeEvent([](const Variant&) -> bool { throw TestHandlerError(); }));
    // Has to exist before the double click, so that the error raised by the handler is collected
    // here.
    CapturedErrors errors;
    const int before = RefreshCount;
    Frame->DBGridEh1->setFocus();
    DoubleClick(CellCenter("vc_name", 2));
    // No view handler is assigned, so edit is the one entry that runs and a single error is
    // expected.
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(RefreshCount, before);
    // The exception must not leave the data set with its controls disabled, or the grid would stop
    // following it.
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

} // namespace
