/*
 * Checks how a TAction runs its handlers, signals changes and belongs to a TActionList. Execute
 * runs the update handler first and goes on to the execute handler only if the action is then
 * enabled. The list finds actions by name or shortcut and has their update handlers run when the
 * application goes idle. Handlers made by the fixture write to one Log, so a test can compare the
 * order of calls as a line of text. Execute passes errors to its caller, whereas the list reports
 * those of update handlers in a message box.
 */
#include "Exception.h"
#include "ShortCut.h"
#include "TAction.h"
#include "TActionList.h"
#include "TApplication.h"
#include "UiTestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using UiTest::PrintTo;

// An action list whose actions write what their handlers did into one line.
class ActionFixture : public ::testing::Test {
protected:
    // The name also serves as caption, and -1 means no picture. The handler captures its own copy
    // of the name, because it runs long after this call has returned.
    TAction* MakeAction(const QString& name, int shortCut = 0)
    {
        TAction* action = List.AddAction(name, name, -1, shortCut);
        action->SetOnExecute({&List, [this, name](QObject*) { Log << name + ".execute"; }});
        return action;
    }

    // The flag is captured by reference: a test can change it later and the next update picks it
    // up. It therefore has to be a variable that lives as long as updates may run, not a
    // temporary.
    void EnableFromFlag(TAction* action, const bool& flag)
    {
        action->SetOnUpdate({&List, [this, action, &flag](QObject* sender) {
                                 Log << action->Name() + ".update";
                                 EXPECT_EQ(sender, action);
                                 action->SetEnabled(flag);
                             }});
    }

    QString Trace() const { return Log.join(' '); }

    ScriptedBoxesFixtureHelper Scripted;
    TActionList List;
    QStringList Log;
};

TEST_F(ActionFixture, shouldRunTheUpdateHandlerBeforeExecuting)
{
    const bool enabled = true;
    TAction* action = MakeAction("acRefresh");
    EnableFromFlag(action, enabled);
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(Trace(), "acRefresh.update acRefresh.execute");
}

TEST_F(ActionFixture, shouldNotExecuteWhenTheUpdateHandlerDisablesIt)
{
    const bool enabled = false;
    TAction* action = MakeAction("acEdit");
    EnableFromFlag(action, enabled);
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(Trace(), "acEdit.update");
}

TEST_F(ActionFixture, shouldNotExecuteADisabledActionWithoutUpdateHandler)
{
    TAction* action = MakeAction("acVerify");
    action->SetEnabled(false);
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(Trace(), "");
}

TEST_F(ActionFixture, shouldAnswerFalseWhenThereIsNoExecuteHandler)
{
    TAction* action = List.AddAction("acClose", "关闭");
    EXPECT_FALSE(action->Execute());
}

TEST_F(ActionFixture, shouldLetTheErrorsOfItsHandlersPassToTheCaller)
{
    TAction* action = List.AddAction("acFind", "查找");
    action->SetOnExecute({&List, [](QObject*) { throw Exception("find failed"); }});
    EXPECT_THROW(action->Execute(), Exception);
}

// Four of the six calls change something: the first caption, enabled, image index and hint. The
// repeated caption and SetVisible(true) on an action that is already visible must stay silent.
TEST_F(ActionFixture, shouldSignalAChangeOnlyWhenAShownValueChanges)
{
    TAction* action = MakeAction("acAdd");
    QSignalSpy changed(action, &TAction::Changed);
    action->SetCaption("新建");
    action->SetCaption("新建");
    action->SetVisible(true);
    action->SetEnabled(false);
    action->SetImageIndex(2);
    action->SetHint("新建|新建一条记录");
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(ActionFixture, shouldOwnItsActionsAndFindThemByName)
{
    TAction* add = MakeAction("acAdd");
    TAction* del = MakeAction("acDel");
    EXPECT_EQ(List.ActionCount(), 2);
    EXPECT_EQ(List.FindByName("acDel"), del);
    EXPECT_EQ(List.FindByName("acNone"), nullptr);
    EXPECT_EQ(add->ActionList(), &List);
    EXPECT_EQ(add->parent(), &List);
    // Deleting an action takes it out of its list as well, so no dangling pointer remains there.
    delete add;
    EXPECT_EQ(List.Actions(), QList<TAction*>{del});
}

TEST_F(ActionFixture, shouldMoveAnActionToTheListItIsAddedTo)
{
    auto* action = new TAction(&List);
    EXPECT_EQ(List.IndexOf(action), 0);
    TActionList other;
    // Adding also removes the action from its former list and changes its parent, so it has one
    // owner that frees it.
    other.Add(action);
    EXPECT_EQ(List.ActionCount(), 0);
    EXPECT_EQ(action->ActionList(), &other);
    EXPECT_EQ(action->parent(), &other);
}

// Answer tells whether the list took the key, Trace what was run by it; the two can differ.
struct ShortCutCase {
    const char* Name;
    int Pressed;
    bool DelEnabled;
    bool Answer;
    const char* Trace;
};

class ActionListShortCutTest : public ActionFixture, public ::testing::WithParamInterface<ShortCutCase> {};

TEST_P(ActionListShortCutTest, shouldExecuteTheFirstActionWithTheShortcut)
{
    const ShortCutCase& c = GetParam();
    MakeAction("acAdd", VK_INSERT);
    TAction* del = MakeAction("acDel", VK_DELETE);
    // Shares its key with acDel and comes after it, so it must not run, not even while acDel is
    // disabled.
    MakeAction("acDelToo", VK_DELETE);
    MakeAction("acFind", scCtrl + 'F');
    del->SetEnabled(c.DelEnabled);
    EXPECT_EQ(List.IsShortCut(c.Pressed), c.Answer);
    EXPECT_EQ(Trace(), QString::fromLatin1(c.Trace));
}

// A disabled match uses up the key: the answer is true with an empty trace. 16454 is 16384 + 70,
// Ctrl+F, while 'F' alone is 70 and matches nothing.
INSTANTIATE_TEST_SUITE_P(Keys, ActionListShortCutTest,
    ::testing::Values(
        ShortCutCase{"Insert", VK_INSERT, true, true, "acAdd.execute"},
        ShortCutCase{"CtrlF", 16454, true, true, "acFind.execute"},
        ShortCutCase{"FirstOfTwoMatches", VK_DELETE, true, true, "acDel.execute"},
        ShortCutCase{"DisabledMatchTakesTheKey", VK_DELETE, false, true, ""},
        ShortCutCase{"PlainFIsNotCtrlF", 'F', true, false, ""},
        ShortCutCase{"NoneNeverMatches", scNone, true, false, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ActionFixture, shouldRunUpdateHandlersWhenTheApplicationGoesIdle)
{
    bool enabled = false;
    TAction* action = MakeAction("actQR");
    EnableFromFlag(action, enabled);
    RunUntilIdle();
    EXPECT_FALSE(action->Enabled());
    // Compares only the start, since the number of updates in one idle run is not fixed.
    EXPECT_TRUE(Trace().startsWith("actQR.update"));
    enabled = true;
    RunUntilIdle();
    EXPECT_TRUE(action->Enabled());
}

TEST_F(ActionFixture, shouldReportAFailingUpdateHandlerAndUpdateTheOthers)
{
    TAction* failing = List.AddAction("actWC", "当日账务完成");
    failing->SetOnUpdate({&List, [](QObject*) { throw Exception("no server"); }});
    const bool enabled = false;
    TAction* other = MakeAction("actCX");
    EnableFromFlag(other, enabled);
    // The failing action comes first in the list, so the update of the other shows that the error
    // did not end the loop.
    List.UpdateActions();
    EXPECT_FALSE(other->Enabled());
    ASSERT_EQ(Scripted.Boxes.Count(), 1);
    EXPECT_EQ(Scripted.Boxes.Last().Text, "no server");
    // 0x10 is the error icon with a single OK button.
    EXPECT_EQ(Scripted.Boxes.Last().Flags, 0x10);
}

TEST_F(ActionFixture, shouldNotStartIdleUpdatesFromInsideAnUpdateHandler)
{
    // Counts how many calls of the handler are open at once; a nested update would raise deepest
    // to 2.
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    TAction* action = List.AddAction("actQR", "确认切换");
    action->SetOnUpdate({&List, [&](QObject*) {
                             ++calls;
                             ++depth;
                             deepest = std::max(deepest, depth);
                             // Only the outermost call opens a loop, so that even a nested update
                             // would end in a failed check and not in endless recursion.
                             if (depth == 1)
                                 RunUntilIdle();   // a modal loop opened by a handler
                             --depth;
                         }});
    RunUntilIdle();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(deepest, 1);
    // The handler refers to local variables of this test, while List lives until the fixture is
    // destroyed; it has to go before they do.
    action->SetOnUpdate(nullptr);
}

TEST_F(ActionFixture, shouldStopUpdatingAListOnceItIsFreed)
{
    int updates = 0;
    {
        TActionList local;
        TAction* action = local.AddAction("acOpen", "查看");
        action->SetOnUpdate({&local, [&](QObject*) { ++updates; }});
        RunUntilIdle();
    }
    // Read after the list is gone, so any further update would show as a difference. The check
    // that it is above 0 proves that the list was being updated before.
    const int before = updates;
    RunUntilIdle();
    EXPECT_GT(before, 0);
    EXPECT_EQ(updates, before);
}

} // namespace
