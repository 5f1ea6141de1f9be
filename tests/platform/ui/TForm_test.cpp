/*
 * Checks how a form routes keys to the action lists placed on it and how those lists come and go.
 * The form keeps its lists in an ordered row, and a key goes to the first list with a matching
 * action, wherever the focus is inside the form. Frames add their lists when placed on a form and
 * take them away when freed or moved to another parent. Handlers write to a shared log, so a test
 * reads from the trace which action answered. The last tests cover closing, showing and destroying
 * a form.
 */
#include "Exception.h"
#include "ShortCut.h"
#include "TAction.h"
#include "TActionList.h"
#include "TForm.h"
#include "TFrame.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A frame with a grid and an action list of new (Insert) and refresh (F5).
class ListFrame : public TFrame {
public:
    // The handlers keep a reference to log, so the log must outlive the frame. Add and Refresh are
    // built from Actions, which therefore has to stay declared before them.
    ListFrame(const QString& name, QWidget* parent, QStringList& log)
        : TFrame(parent)
        , Grid(new QTableView(this))
        , Actions(new TActionList(this))
        , Add(Actions->AddAction("acAdd", "新建", 2, VK_INSERT))
        , Refresh(Actions->AddAction("acRefresh", "刷新", 11, VK_F5))
    {
        setObjectName(name);
        Add->SetOnExecute({this, [name, &log](QObject*) { log << name + ".acAdd"; }});
        Refresh->SetOnExecute({this, [name, &log](QObject*) { log << name + ".acRefresh"; }});
    }

    QTableView* Grid;
    TActionList* Actions;
    TAction* Add;
    TAction* Refresh;
};

// A form with its own action list, a text box and two list frames placed on it.
class TFormTest : public ::testing::Test {
protected:
    // Own is made before the two frames, which gives it position 0 and the starting order form,
    // first, second.
    TFormTest()
        : Own(new TActionList(&Form))
        , Edit(new QLineEdit(&Form))
        , First(new ListFrame("first", &Form, Log))
        , Second(new ListFrame("second", &Form, Log))
    {
        Form.show();
    }

    // The frames' names in the order of the form's action lists.
    QString Order() const
    {
        QStringList names;
        // A frame's list is recognised by the object name of its parent, the frame; the form's own
        // list is told apart by pointer.
        for (TActionList* list : Form.ActionLists())
            names << (list == Own ? QString("form") : list->parent()->objectName());
        return names.join(',');
    }

    QString Trace() const { return Log.join(' '); }

    ScriptedBoxesFixtureHelper Scripted;
    // Declared before Form, since the frames destroyed with Form hold references to it.
    QStringList Log;
    TForm Form;
    TActionList* Own;
    QLineEdit* Edit;
    ListFrame* First;
    ListFrame* Second;
};

TEST_F(TFormTest, shouldHoldItsOwnListAndTheListsOfItsFramesInOrderOfPlacing)
{
    EXPECT_EQ(Order(), "form,first,second");
    EXPECT_EQ(First->Actions->Form(), &Form);
    EXPECT_EQ(TForm::FormOf(First->Grid), &Form);
}

TEST_F(TFormTest, shouldOfferAKeyToTheListsFromPositionZeroOn)
{
    // Both frames bind Insert. The key is pressed in the second grid, yet the first frame answers,
    // because list order decides and not focus.
    QTest::keyClick(Second->Grid, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "first.acAdd");
}

TEST_F(TFormTest, shouldLetTheFrameMovedToTheFrontAnswerTheSharedKeys)
{
    // The order goes from form,first,second to second,form,first, and after the next move to
    // first,second,form. The focus stays in the first grid throughout.
    Form.MoveActionList(Form.IndexOfActionList(Second->Actions), 0);
    QTest::keyClick(First->Grid, Qt::Key_Insert);
    Form.MoveActionList(Form.IndexOfActionList(First->Actions), 0);
    QTest::keyClick(First->Grid, Qt::Key_F5);
    EXPECT_EQ(Trace(), "second.acAdd first.acRefresh");
    EXPECT_EQ(Order(), "first,second,form");
}

TEST_F(TFormTest, shouldLetADisabledMatchSwallowTheKey)
{
    First->Add->SetEnabled(false);
    // The second frame has an enabled Insert action too, but the search ends at the first match
    // even though that one is disabled.
    QTest::keyClick(First->Grid, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "");
    First->Add->SetEnabled(true);
    QTest::keyClick(First->Grid, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "first.acAdd");
}

TEST_F(TFormTest, shouldOfferAKeyOnlyOnceWhileQtHandsItToTheParents)
{
    First->Add->SetEnabled(false);
    Second->Add->SetEnabled(false);
    int updates = 0;
    // Qt passes an unaccepted key event from the grid up through its parents, so the form could
    // meet the same press several times. Counting updates shows that the action was consulted
    // once.
    First->Add->SetOnUpdate({First, [&updates](QObject*) { ++updates; }});
    QTest::keyClick(First->Grid, Qt::Key_Insert);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Trace(), "");
}

TEST_F(TFormTest, shouldLeaveKeysWithoutActionToTheControl)
{
    Edit->setFocus();
    QTest::keyClicks(Edit, "abc");
    EXPECT_EQ(Edit->text(), "abc");
    EXPECT_EQ(Trace(), "");
}

TEST_F(TFormTest, shouldLeaveAnEditingKeyToTheTextBoxThatUsesIt)
{
    TAction* del = First->Actions->AddAction("acDel", "删除", 4, VK_DELETE);
    del->SetOnExecute({First, [this](QObject*) { Log << "acDel"; }});
    Edit->setText("12");
    Edit->setCursorPosition(0);
    // With the cursor before "12", Delete removes the "1" and the action stays silent. The same
    // key pressed in the grid, which has no text to edit, runs acDel.
    QTest::keyClick(Edit, Qt::Key_Delete);
    EXPECT_EQ(Edit->text(), "2");
    QTest::keyClick(First->Grid, Qt::Key_Delete);
    EXPECT_EQ(Trace(), "acDel");
}

TEST_F(TFormTest, shouldTakeTheKeyAwayFromTheControlWhenAnActionRuns)
{
    TAction* find = First->Actions->AddAction("acFind", "查找", 21, scCtrl + 'F');
    find->SetOnExecute({First, [this](QObject*) { Log << "acFind"; }});
    // Bound to a bare X without a modifier, to set it against Ctrl+F: the text box gives up Ctrl+F
    // but keeps the letter, and ends up holding just "x".
    TAction* letter = First->Actions->AddAction("acLetter", "x", -1, 'X');
    letter->SetOnExecute({First, [this](QObject*) { Log << "acLetter"; }});
    QTest::keyClick(Edit, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_X);
    EXPECT_EQ(Trace(), "acFind");   // a plain letter is text for the text box
    EXPECT_EQ(Edit->text(), "x");
}

TEST_F(TFormTest, shouldReportAnErrorOfTheActionAndConsumeTheKey)
{
    // The failing handler replaces the logging one. An empty trace then shows that the key counts
    // as used and does not pass on to the second frame's F5.
    First->Refresh->SetOnExecute({First, [](QObject*) { throw Exception("刷新失败"); }});
    QTest::keyClick(First->Grid, Qt::Key_F5);
    ASSERT_EQ(Scripted.Boxes.Count(), 1);
    EXPECT_EQ(Scripted.Boxes.Last().Text, "刷新失败");
    EXPECT_EQ(Trace(), "");
}

TEST_F(TFormTest, shouldDropTheListOfAFrameThatIsFreed)
{
    delete First;
    EXPECT_EQ(Order(), "form,second");
    QTest::keyClick(Second->Grid, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "second.acAdd");
}

TEST_F(TFormTest, shouldMoveAFramesListToTheFormItIsPlacedOn)
{
    TForm other;
    other.show();
    First->setParent(&other);
    EXPECT_EQ(Order(), "form,second");
    EXPECT_EQ(First->Actions->Form(), &other);
    QTest::keyClick(First->Grid, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "first.acAdd");
    // Without a parent the frame belongs to no form and nothing else will free it, hence the
    // delete below.
    First->setParent(nullptr);
    EXPECT_EQ(First->Actions->Form(), nullptr);
    delete First;
}

TEST_F(TFormTest, shouldNotTakeKeysOfAnotherWindow)
{
    QLineEdit popup;   // a window of its own, as a dialog or a popup menu is
    popup.show();
    QTest::keyClick(&popup, Qt::Key_Insert);
    EXPECT_EQ(Trace(), "");
}

TEST_F(TFormTest, shouldJoinAListMadeLaterOnAFrameAtTheEnd)
{
    // Although it sits on the first frame, the new list goes behind those already present: form 0,
    // first 1, second 2, late 3.
    auto* late = new TActionList(First);
    EXPECT_EQ(Form.IndexOfActionList(late), 3);
}

TEST(TFormCloseTest, shouldCloseOnlyWhenCloseQueryAllows)
{
    ScriptedBoxesFixtureHelper scripted;
    TForm form;
    form.show();
    bool allow = false;
    // The handler reads allow by reference at each close, so changing the variable is enough to
    // let the second attempt through.
    form.SetOnCloseQuery({&form, [&allow](QObject*, bool& canClose) { canClose = allow; }});
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    allow = true;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

TEST(TFormShowTest, shouldRunOnShowAtEveryShowAndReportItsErrors)
{
    ScriptedBoxesFixtureHelper scripted;
    TForm form;
    int shows = 0;
    // Counts before throwing, so both numbers can be compared: two shows, two errors, two boxes.
    // The error neither leaves show() nor stops the next showing.
    form.SetOnShow({&form, [&shows](QObject*) {
                        ++shows;
                        throw Exception("no account date");
                    }});
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(scripted.Boxes.Count(), 2);
}

TEST(TFormDestroyTest, shouldLetItsListsGoWithoutReachingBack)
{
    QStringList log;
    QPointer<TActionList> list;
    {
        TForm form;
        auto* frame = new ListFrame("frame", &form, log);
        // A QPointer turns null when its object is destroyed, so the list can be checked after the
        // form has taken its frame and list along.
        list = frame->Actions;
        EXPECT_EQ(list->Form(), &form);
    }
    EXPECT_TRUE(list.isNull());
}

} // namespace
