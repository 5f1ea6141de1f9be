/*
 * Checks that a button or Qt action linked by LinkAction mirrors a TAction and runs it. Changes
 * made to the action reach the control through the link, while a click goes the other way, to the
 * execute handler, which the fixture lets count its runs in Executions. A control follows one
 * action at a time: linking again replaces the link, and linking to null ends it. An error thrown
 * by the handler ends in a scripted message box instead of leaving the click.
 */
#include "ActionLink.h"
#include "ShownText.h"
#include "ShortCut.h"
#include "Exception.h"
#include "StandardImages.h"
#include "TAction.h"
#include "TActionList.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A panel with one tool button and one bitmap button, and an action to link them to.
class ActionLinkTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: Panel before the images and buttons
    // that it owns, and List before Refresh, which List creates. The last two arguments are the
    // picture index 11 and the shortcut 116, which is F5.
    ActionLinkTest()
        : Images(StandardImages::ListFrame(&Panel))
        , Button(new QToolButton(&Panel))
        , Bitmap(new QPushButton(&Panel))
        , Refresh(List.AddAction("acRefresh", "刷新", 11, 116))
    {
        // The part before the bar becomes the tool tip and the part after it the status tip.
        Refresh->SetHint("刷新|重新读取列表");
        Refresh->SetOnExecute({&List, [this](QObject*) { ++Executions; }});
    }

    // Caption, tool tip, status tip, enabled, own visibility, picture.
    static QString State(QAbstractButton* button)
    {
        // Panel is never shown, so isVisible() would be false for every button; isHidden() tells
        // the button's own setting.
        return QStringList{button->text(), button->toolTip(), button->statusTip(),
            button->isEnabled() ? "enabled" : "disabled", button->isHidden() ? "hidden" : "shown",
            button->icon().isNull() ? "no picture" : "picture"}
            .join('|');
    }

    ScriptedBoxesFixtureHelper Scripted;
    QWidget Panel;
    TImageList* Images;
    QToolButton* Button;
    QPushButton* Bitmap;
    TActionList List;
    // Owned by List, yet a test may delete it early, since a QObject that is deleted leaves its
    // parent.
    TAction* Refresh;
    int Executions = 0;
};

TEST_F(ActionLinkTest, shouldTakeEveryPropertyOfTheActionWhenLinked)
{
    // Starts from values that differ from the action's, so that the link has to overwrite them.
    Button->setText("old");
    Button->hide();
    LinkAction(Button, Refresh, Images);
    EXPECT_EQ(State(Button), "刷新|刷新 (F5)|重新读取列表|enabled|shown|picture");
    EXPECT_EQ(LinkedAction(Button), Refresh);
    EXPECT_EQ(Button->icon().pixmap(16, 16).toImage(), Images->Pixmap(11).toImage());
}

TEST_F(ActionLinkTest, shouldFollowTheActionsLaterChanges)
{
    LinkAction(Button, Refresh, Images);
    Refresh->SetCaption("重新读取");
    // Without a bar the whole hint serves as tool tip and as status tip.
    Refresh->SetHint("读取");
    Refresh->SetEnabled(false);
    Refresh->SetVisible(false);
    Refresh->SetImageIndex(-1);
    EXPECT_EQ(State(Button), "重新读取|读取 (F5)|读取|disabled|hidden|no picture");
    Refresh->SetVisible(true);
    Refresh->SetEnabled(true);
    EXPECT_EQ(State(Button), "重新读取|读取 (F5)|读取|enabled|shown|no picture");
}

struct PlainHintCase {
    const char* name;
    const char* hint;
    const char* shown;   // the tool tip as it is shown
};

class ActionLinkPlainHint : public ActionLinkTest, public ::testing::WithParamInterface<PlainHintCase> {};

TEST_P(ActionLinkPlainHint, shouldShowTheHintAsPlainTextOnButtonsAndMenuItems)
{
    Refresh->SetShortCut(0);   // the hint alone
    QAction item;
    LinkAction(Button, Refresh, Images);
    LinkAction(&item, Refresh, Images);
    // Not linked to the action: it is given the same hint directly and has to show it alike.
    TMenuItem menuItem(nullptr);
    // Set after linking, so the text arrives by way of the change and not of the first copy.
    Refresh->SetHint(QString::fromUtf8(GetParam().hint));
    menuItem.SetHint(QString::fromUtf8(GetParam().hint));

    const QString shown = QString::fromUtf8(GetParam().shown);
    EXPECT_EQ(ShownText(Button->toolTip()), shown);
    EXPECT_EQ(ShownText(item.toolTip()), shown);
    EXPECT_EQ(ShownText(menuItem.toolTip()), shown);
}

// The bar still splits a hint that contains markup: the picture case loses only its long part.
// Tags and entities have to appear as they are typed, not as what they would produce in rich text.
INSTANTIATE_TEST_SUITE_P(
    Hints, ActionLinkPlainHint,
    ::testing::Values(PlainHintCase{"plain", "刷新|重新读取列表", "刷新"},
                      PlainHintCase{"picture", "<img src=\"x.png\">2019-12-01|long", "<img src=\"x.png\">2019-12-01"},
                      PlainHintCase{"markupInsideTheText", "切换日期 <b>2019-12-01</b>", "切换日期 <b>2019-12-01</b>"},
                      PlainHintCase{"entity", "A &amp; B", "A &amp; B"},
                      PlainHintCase{"lessThan", "a < b", "a < b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionLinkTest, shouldShowNoPictureOnABitmapButtonWithoutImages)
{
    // Picture 5 has no list to come from, and without hint and shortcut both tips stay empty.
    TAction* confirm = List.AddAction("actQR", "确认切换", 5);
    LinkAction(Bitmap, confirm);
    EXPECT_EQ(State(Bitmap), "确认切换|||enabled|shown|no picture");
}

TEST_F(ActionLinkTest, shouldKeepTheStateAControlSetOnItsOwn)
{
    LinkAction(Button, Refresh, Images);
    Button->hide();
    // Button and action are both hidden now, but the button was hidden on its own first. Agreeing
    // again does not bring it back under the action, so showing the action must not show it.
    Refresh->SetVisible(false);
    Refresh->SetVisible(true);
    EXPECT_TRUE(Button->isHidden());
    Refresh->SetEnabled(false);
    Button->setEnabled(true);   // enabled on its own while the action is disabled
    // Both are enabled at this point, and still the next change must not reach the button.
    Refresh->SetEnabled(true);
    Refresh->SetEnabled(false);
    EXPECT_TRUE(Button->isEnabled());
}

TEST_F(ActionLinkTest, shouldExecuteTheActionOnceWhenClickedAfterRelinking)
{
    LinkAction(Button, Refresh, Images);
    // If unlinking left the click connected, the click below would execute the action twice.
    LinkAction(Button, nullptr);
    LinkAction(Button, Refresh, Images);
    Button->click();
    EXPECT_EQ(Executions, 1);
}

TEST_F(ActionLinkTest, shouldNotExecuteAnActionThatItsUpdateHandlerDisables)
{
    LinkAction(Bitmap, Refresh);
    Refresh->SetOnUpdate({&List, [this](QObject*) { Refresh->SetEnabled(false); }});
    Bitmap->click();   // still enabled when clicked; the update handler disables it first
    EXPECT_EQ(Executions, 0);
    EXPECT_FALSE(Bitmap->isEnabled());
}

// The button keeps the text it had when the link ended; neither the later caption nor an empty
// text replaces it.
TEST_F(ActionLinkTest, shouldStopFollowingOnceUnlinked)
{
    LinkAction(Button, Refresh, Images);
    LinkAction(Button, nullptr);
    Refresh->SetCaption("changed");
    Button->click();
    EXPECT_EQ(Button->text(), "刷新");
    EXPECT_EQ(LinkedAction(Button), nullptr);
    EXPECT_EQ(Executions, 0);
}

TEST_F(ActionLinkTest, shouldFollowTheActionLinkedLast)
{
    TAction* find = List.AddAction("acFind", "查找", 21);
    LinkAction(Button, Refresh, Images);
    LinkAction(Button, find, Images);
    Refresh->SetCaption("stale");
    EXPECT_EQ(Button->text(), "查找");
    EXPECT_EQ(LinkedAction(Button), find);
}

TEST_F(ActionLinkTest, shouldReportAnErrorOfTheActionAndGoOn)
{
    Refresh->SetOnExecute({&List, [](QObject*) { throw Exception("服务器无响应"); }});
    LinkAction(Button, Refresh, Images);
    EXPECT_NO_THROW(Button->click());
    // Exactly one box, taken by the scripted service, so no modal dialog holds up the run.
    ASSERT_EQ(Scripted.Boxes.Count(), 1);
    EXPECT_EQ(Scripted.Boxes.Last().Text, "服务器无响应");
}

TEST_F(ActionLinkTest, shouldForgetAnActionThatIsFreed)
{
    LinkAction(Button, Refresh, Images);
    // The link has to notice the deletion, or the click below would reach a freed object.
    delete Refresh;
    EXPECT_EQ(LinkedAction(Button), nullptr);
    EXPECT_NO_THROW(Button->click());
}

TEST_F(ActionLinkTest, shouldShowAndHideAToolBarButtonThroughItsToolBarAction)
{
    // A tool bar shows or hides an added widget through the QAction that addWidget returns, and
    // hiding the widget itself does not work there. The link therefore has to act on that QAction,
    // here already while linking, as the action is hidden beforehand.
    QToolBar bar;
    auto* onBar = new QToolButton;
    QAction* place = bar.addWidget(onBar);
    Refresh->SetVisible(false);
    LinkAction(onBar, Refresh, Images);
    EXPECT_FALSE(place->isVisible());
    Refresh->SetVisible(true);
    EXPECT_TRUE(place->isVisible());
}

// A button shows no shortcut of its own: its tool tip names the action's, and follows it.
TEST_F(ActionLinkTest, shouldNameTheShortcutInTheToolTipOfAButton)
{
    LinkAction(Button, Refresh, Images);
    EXPECT_EQ(Button->toolTip(), "刷新 (F5)");
    // A shortcut is the key code plus modifier bits: 16384 + 70 for Ctrl+F.
    Refresh->SetShortCut(scCtrl + 'F');
    EXPECT_EQ(Button->toolTip(), "刷新 (Ctrl+F)");
    Refresh->SetShortCut(0);
    EXPECT_EQ(Button->toolTip(), "刷新");
}

TEST_F(ActionLinkTest, shouldShowTheShortcutBesideTheCaptionOfAQtAction)
{
    QAction item;
    LinkAction(&item, Refresh, Images);
    // Qt menus set the text after a tab in the shortcut column, so F5 is visible without the
    // QAction reacting to the key.
    EXPECT_EQ(item.text(), "刷新\tF5");
    EXPECT_TRUE(item.shortcut().isEmpty());   // keys go through the form's action lists
    item.trigger();
    EXPECT_EQ(Executions, 1);
}

} // namespace
