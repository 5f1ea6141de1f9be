// The entry of the audit trail in the workspace: in the list's menu after its find entry and on
// the tool bar after everything the tool bar had, offered while an account set is chosen, and
// switched off with its reason once the server answers that it does not offer the trail.
#include "WorkspaceTestSupport.h"

#include "Base_ListFrame.h"
#include "BusinessMethod.h"
#include "TAction.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "vqHistoryForm.h"
#include "vqHistoryFrame.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

namespace {

using HistoryEntry = WorkspaceFixture;

TMenuItem* HistoryItem(TBaseListFrame* list)
{
    return list->findChild<TMenuItem*>(QStringLiteral("NacHistory"));
}

// "enabled|hint" of the action, its menu entry and its tool button.
QString EntryState(TvqQuorvantelixForm* form, TBaseListFrame* list)
{
    const TMenuItem* item = HistoryItem(list);
    auto state = [](bool enabled, const QString& hint) { return QStringLiteral("%1|%2").arg(enabled ? "on" : "off", hint); };
    return QStringList{state(form->actHistory->Enabled(), form->actHistory->Hint()),
                       state(item->isEnabled(), item->toolTip()),
                       state(form->btnHistory->isEnabled(), form->btnHistory->toolTip())}
        .join(QStringLiteral(", "));
}

TEST_F(HistoryEntry, standsAfterFindInTheListsMenuAndIsOfferedOnceAnAccountSetIsChosen)
{
    ShowForm();
    TMenuItem* item = HistoryItem(List());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->MenuIndex(), List()->NacFind->MenuIndex() + 1);
    EXPECT_EQ(item->text(), QStringLiteral("操作记录"));
    Idle();
    EXPECT_EQ(EntryState(Form, List()), QStringLiteral("off|请先选择账套, off|请先选择账套, off|请先选择账套"));

    Choose(QStringLiteral("12"));
    Idle();

    EXPECT_EQ(EntryState(Form, List()), QStringLiteral("on|操作记录, on|操作记录, on|操作记录"));
}

TEST_F(HistoryEntry, isSwitchedOffWithItsReasonWhenTheServerDoesNotOfferTheTrail)
{
    Server->Answers[HistoryMethod] = {{BusinessUnknownMethod, {}, QStringLiteral("未知的业务方法：Quorvantelix_history")}};
    ShowForm();
    Choose(QStringLiteral("12"));
    const QStringList before = Server->MethodsCalled();
    Idle();

    HistoryItem(List())->Click();
    Idle();

    EXPECT_EQ(BoxLines(), QStringList{QStringLiteral("获取操作记录错误|服务器不提供操作记录|0x30")});
    EXPECT_FALSE(Form->HistoryForm() && Form->HistoryForm()->isVisible());
    EXPECT_EQ(EntryState(Form, List()),
              QStringLiteral("off|服务器不提供操作记录, off|服务器不提供操作记录, off|服务器不提供操作记录"));
    // Clicked again, the entry asks nothing more; the rest of the workspace is as it was.
    HistoryItem(List())->Click();
    Form->btnHistory->click();
    EXPECT_EQ(Server->MethodsCalled(), before + QStringList{HistoryMethod});
    EXPECT_TRUE(Form->actWC->Enabled());
    EXPECT_TRUE(List()->acRefresh->Enabled() && List()->acFind->Enabled());
}

TEST_F(HistoryEntry, opensTheWindowOfTheChosenAccountSetWithTheServersCheckLine)
{
    Server->Answers[HistoryMethod] = {{0, SwitchRecordsXml({}), QStringLiteral("轨迹核对：不一致（1 处）：第 3 行……")}};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();

    Form->btnHistory->click();

    ASSERT_NE(Form->HistoryForm(), nullptr);
    EXPECT_TRUE(Form->HistoryForm()->isVisible());
    EXPECT_EQ(Server->RequestsOf(HistoryMethod), QStringList{QStringLiteral("<Params FundID=\"12\"/>")});
    EXPECT_EQ(Form->HistoryForm()->lblTrailCheck->text(), QStringLiteral("轨迹核对：不一致（1 处）：第 3 行……"));
    EXPECT_EQ(Form->HistoryForm()->lblTrailCheck->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(Form->HistoryForm()->windowTitle().startsWith(QStringLiteral("操作记录 — ")))
        << Form->HistoryForm()->windowTitle().toStdString();
    EXPECT_TRUE(BoxLines().isEmpty()) << BoxLines().join(u'\n').toStdString();
}

// The button comes after everything the tool bar had: with it shown, nothing else moves.
TEST_F(HistoryEntry, movesNothingOnTheToolBar)
{
    ShowForm();
    auto places = [this] {
        QStringList shown;
        for (QWidget* control : Form->ToolBar1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (control->isVisible() && control != Form->btnHistory && control != Form->ToolButton9)
                shown.append(QStringLiteral("%1@%2,%3").arg(control->objectName()).arg(control->x()).arg(control->width()));
        return shown.join(u' ');
    };
    ASSERT_TRUE(Form->btnHistory->isVisible());
    const QString withButton = places();
    EXPECT_GT(Form->btnHistory->x(), Form->btnClose->geometry().right());

    Form->btnHistory->hide();
    Form->ToolButton9->hide();
    Form->ToolBar1->layout()->activate();

    EXPECT_EQ(places(), withButton);
}

} // namespace
