// What arrives while a business method waits for the server: a host message, a rebuild, a
// deferred delete and a modal box, each made from a timer inside the wait, as a host or the
// platform may. Nothing of it changes, frees or freezes the running method; what is held is
// carried out once the method has returned.
#include "WorkspaceTestSupport.h"

#include "HostMessage.h"
#include "IModuleForm.h"
#include "MessageBoxService.h"
#include "TBusyScope.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "vqComboBook.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A bound on each wait for what the test needs; only a hung call reaches it.
constexpr qint64 WaitBoundMs = 120000;

// Acts from inside the wait: `step` runs every few milliseconds until it answers true or
// the bound is reached (then the gate opens, so that nothing hangs, and TimedOut tells).
class DuringTheWait {
public:
    DuringTheWait(Gate& gate, std::function<bool()> step) : FGate(gate), FStep(std::move(step))
    {
        FClock.start();
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            if (FClock.elapsed() > WaitBoundMs) {
                TimedOut = true;
                FTimer.stop();
                FGate.Open();
                return;
            }
            if (FStep())
                FTimer.stop();
        });
        FTimer.start(5);
    }
    bool TimedOut = false;

private:
    Gate& FGate;
    std::function<bool()> FStep;
    QElapsedTimer FClock;
    QTimer FTimer;
};

// Runs the event loop until held work has been carried out.
bool HeldWorkDone()
{
    QElapsedTimer clock;
    clock.start();
    while ((TBusyScope::HeldWorkCount() > 0 || TBusyScope::HoldsWork()) && clock.elapsed() < WaitBoundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return TBusyScope::HeldWorkCount() == 0;
}

class HeldWhileWaiting : public WorkspaceFixture {
protected:
    // Holds `method` at the server until the test's gate opens.
    void HoldAtServer(const QString& method, Gate& gate)
    {
        const auto answer = Server->onCall;
        Server->onCall = [&gate, answer, method](const QString& called, const QString& request) {
            if (called == method)
                gate.Wait();
            return answer(called, request);
        };
    }
    // The form on account set 12 with a record whose day can be completed, and the check of
    // the day's completion held at the server until `gate` opens.
    void ReadyToCompleteTheDay(Gate& gate)
    {
        HoldAtServer(QStringLiteral("LCCP_DRZWWC_JY"), gate);
        Server->Rows = {SwitchRow{31, 12, Dec01 - 3}, SwitchRow{47, 12, Dec01 - 2}};
        ShowForm();
        Choose(QStringLiteral("12"));
        Idle();
        ASSERT_TRUE(Form->btnWC->isEnabled());
    }
    bool AnyBusyBox() const
    {
        for (const QString& line : BoxLines())
            if (line.contains(QStringLiteral("另一个业务方法正在执行")))
                return true;
        return false;
    }
};

TEST_F(HeldWhileWaiting, aHostMessageDuringTheCheckWaitsAndTheExecutionIsForTheAccountSetTheUserChose)
{
    Gate gate;
    HoldAtServer(QStringLiteral("LCCP_DRZWWC_JY"), gate);
    Server->Rows = {SwitchRow{31, 12, Dec01 - 3}, SwitchRow{47, 12, Dec01 - 2}, SwitchRow{52, 13, Dec01 - 2}};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();
    ASSERT_TRUE(Form->btnWC->isEnabled());
    Server->calls.clear();

    DuringTheWait host(gate, [&] {
        if (gate.Entered() == 0)
            return false;
        THostMessageEvent choose13(WM_SETACCOUNTSET, SetAccountSetSubFunction, 13);
        QCoreApplication::sendEvent(Form, &choose13);
        EXPECT_TRUE(choose13.Consumed);
        gate.Open();
        return true;
    });
    QTest::mouseClick(Form->btnWC, Qt::LeftButton);

    ASSERT_FALSE(host.TimedOut);
    EXPECT_EQ(Server->RequestsOf(QStringLiteral("LCCP_DRZWWC_JY")).join(u'|').count(QStringLiteral("l_ztbh=\"12\"")), 1);
    const QStringList executions = Server->RequestsOf(QStringLiteral("LCCP_DRZWWC_ZX"));
    ASSERT_EQ(executions.size(), 1);
    EXPECT_TRUE(executions[0].contains(QStringLiteral("l_ztbh=\"12\""))) << executions[0].toStdString();
    // The message is carried out once the action is over, and only then.
    ASSERT_TRUE(HeldWorkDone());
    EXPECT_EQ(Form->cb_ztbh->Value(), QStringLiteral("13"));
    EXPECT_FALSE(AnyBusyBox()) << BoxLines().join(u'\n').toStdString();
}

TEST_F(HeldWhileWaiting, aRebuildDuringAListLoadWaitsUntilTheLoadHasWrittenItsList)
{
    Gate gate;
    HoldAtServer(SwitchListMethod, gate);
    Server->Rows = {SwitchRow{31, 12, Dec01 - 3}, SwitchRow{47, 12, Dec01 - 2}};
    ShowForm();
    IModuleForm* moduleForm = qobject_cast<IModuleForm*>(Form);
    ASSERT_NE(moduleForm, nullptr);
    const int loadsBefore = Server->CountOf(SwitchListMethod);

    DuringTheWait host(gate, [&] {
        if (gate.Entered() == 0)
            return false;
        moduleForm->ReloadModule();
        gate.Open();
        return true;
    });
    Choose(QStringLiteral("12"));

    ASSERT_FALSE(host.TimedOut);
    ASSERT_TRUE(HeldWorkDone());
    // The rebuild came after the load, and loaded the new tree's first list again.
    EXPECT_EQ(Server->CountOf(SwitchListMethod), loadsBefore + 2);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->dsData->DataSet()->RecordCount(), 2);
    EXPECT_FALSE(AnyBusyBox()) << BoxLines().join(u'\n').toStdString();
}

TEST_F(HeldWhileWaiting, aDeferredDeleteOfTheFormDuringASwitchStepFreesItOnceTheStepIsOver)
{
    Gate gate;
    ReadyToCompleteTheDay(gate);
    if (HasFatalFailure())
        return;
    QPointer<QWidget> form = Form;

    DuringTheWait host(gate, [&] {
        if (gate.Entered() == 0)
            return false;
        Form->deleteLater();
        // Give the wait's own loop the chance to carry out the delete, as a host's would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gate.Open();
        return true;
    });
    QTest::mouseClick(Form->btnWC, Qt::LeftButton);

    ASSERT_FALSE(host.TimedOut);
    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")),
              (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    ASSERT_TRUE(HeldWorkDone());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the delete was held, not lost";
    Form = nullptr;
}

TEST_F(HeldWhileWaiting, aCloseFromTheHostDuringASwitchStepIsCarriedOutOnceTheStepIsOver)
{
    Gate gate;
    ReadyToCompleteTheDay(gate);
    if (HasFatalFailure())
        return;
    bool closedAtOnce = true;
    bool visibleDuringTheStep = false;

    DuringTheWait host(gate, [&] {
        if (gate.Entered() == 0)
            return false;
        closedAtOnce = Form->close();
        visibleDuringTheStep = Form->isVisible();
        gate.Open();
        return true;
    });
    QTest::mouseClick(Form->btnWC, Qt::LeftButton);

    ASSERT_FALSE(host.TimedOut);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(visibleDuringTheStep);
    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")),
              (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    ASSERT_TRUE(HeldWorkDone());
    EXPECT_FALSE(Form->isVisible()) << "the close was held, not lost";
}

TEST_F(HeldWhileWaiting, aBoxThatOpensDuringTheWaitTakesInputAndTheIndicatorGivesWayToIt)
{
    TScopedMessageBoxService realBoxes(nullptr);
    Gate gate;
    ReadyToCompleteTheDay(gate);
    if (HasFatalFailure())
        return;

    int stage = 0;
    int answer = 0;
    bool indicatorOverTheBox = true;
    bool indicatorGoneWhileTheBoxIsUp = false;
    DuringTheWait host(gate, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        switch (stage) {
        case 0:   // the call waits and says so
            if (gate.Entered() == 0 || ShownBusyIndicator() == nullptr)
                return false;
            // An error report of the platform, as the grid makes one from a zero-time timer.
            QTimer::singleShot(0, [&answer] { answer = ShowMessageBox(QStringLiteral("单元格事件出错"), QStringLiteral("vqhost"), MB_OK | MB_ICONERROR); });
            stage = 1;
            return false;
        case 1:   // the box is up: the indicator stands aside; then the server answers
            if (box == nullptr || !box->isVisible())
                return false;
            QCoreApplication::processEvents();
            indicatorOverTheBox = ShownBusyIndicator() != nullptr;
            gate.Open();
            stage = 2;
            return false;
        case 2:   // the answer is there: the indicator goes although the box is still up
            if (BusyIndicatorExists())
                return false;
            indicatorGoneWhileTheBoxIsUp = box != nullptr && box->isVisible();
            if (box != nullptr)
                QTest::keyClick(box, Qt::Key_Return);
            return true;
        }
        return true;
    });
    QTest::mouseClick(Form->btnWC, Qt::LeftButton);

    ASSERT_FALSE(host.TimedOut) << "stage " << stage;
    EXPECT_FALSE(indicatorOverTheBox);
    EXPECT_TRUE(indicatorGoneWhileTheBoxIsUp);
    EXPECT_EQ(answer, IDOK) << "Enter answered the box";
    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")),
              (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
