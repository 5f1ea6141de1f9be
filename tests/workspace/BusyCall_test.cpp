// A switch step that keeps the server busy: the window goes on painting, the user's input is
// dropped, a second click starts nothing, and a small indicator names the step.
#include "WorkspaceTestSupport.h"

#include "RenderForReview.h"
#include "ServerCallWait.h"
#include "TBusyScope.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "vqQuorvantelixForm.h"
#include "vqQuorvantelixFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A bound on the wait for what the test needs, far beyond what a sanitized build on two busy
// cores takes: only a hung call reaches it.
constexpr qint64 WaitBoundMs = 120000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    std::atomic<int> Count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// What the test saw while the check step was held.
struct SeenWhileBusy {
    bool HourglassAtOnce = false;
    bool Painted = false;
    QString IndicatorText;
    int CheckCallsAfterSecondClick = -1;
    int RecNoBefore = -1;
    int RecNoAfterKey = -1;
    bool TimedOut = false;
};

class BusyCall : public WorkspaceFixture {};

TEST_F(BusyCall, aLongStepKeepsTheWindowPaintingBlocksInputAndShowsTheStep)
{
    Gate gate;
    const auto answer = Server->onCall;
    Server->onCall = [&gate, answer](const QString& method, const QString& request) {
        if (method == QLatin1String("LCCP_DRZWWC_JY"))
            gate.Wait();
        return answer(method, request);
    };
    Server->Rows = {SwitchRow{31, 12, Dec01 - 3}, SwitchRow{47, 12, Dec01 - 2}};
    ShowForm();
    Choose(QStringLiteral("12"));
    Idle();
    ASSERT_TRUE(Form->btnWC->isEnabled());
    TDBGridEh* grid = List()->DBGridEh1;
    TDataSet* records = List()->dsData->DataSet();
    records->First();
    PaintCounter paints;
    Form->installEventFilter(&paints);

    // Given the check step held by the server, the test acts from inside the wait.
    SeenWhileBusy seen;
    QElapsedTimer clock;
    clock.start();
    int stage = 0;
    int paintsBefore = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > WaitBoundMs) {
            seen.TimedOut = true;
            gate.Open();
            driver.stop();
            return;
        }
        switch (stage) {
        case 0:   // the call is under way
            if (gate.Entered() == 0)
                return;
            seen.HourglassAtOnce = QGuiApplication::overrideCursor() != nullptr
                && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            paintsBefore = paints.Count;
            Form->update();
            stage = 1;
            return;
        case 1:   // the window still paints
            if (paints.Count == paintsBefore)
                return;
            seen.Painted = true;
            seen.RecNoBefore = records->RecNo();
            QTest::mouseClick(Form->btnWC, Qt::LeftButton);
            QTest::keyClick(grid, Qt::Key_Down);
            seen.CheckCallsAfterSecondClick = gate.Entered();
            seen.RecNoAfterKey = records->RecNo();
            stage = 2;
            return;
        case 2:   // after a moment the step is named
            if (QWidget* indicator = ShownBusyIndicator()) {
                const auto* text = indicator->findChild<QLabel*>(QStringLiteral("BusyIndicatorText"));
                seen.IndicatorText = text ? text->text() : QString();
                SaveRenderForReview(Form->window()->grab().toImage(), "busy-form.png");
                SaveRenderForReview(indicator->grab().toImage(), "busy-indicator.png");
                SaveRenderForReview(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "busy-screen.png");
                gate.Open();
                driver.stop();
            }
            return;
        }
    });
    driver.start(10);

    QTest::mouseClick(Form->btnWC, Qt::LeftButton);

    ASSERT_FALSE(seen.TimedOut) << "stage " << stage;
    EXPECT_TRUE(seen.HourglassAtOnce);
    EXPECT_TRUE(seen.Painted);
    EXPECT_EQ(seen.CheckCallsAfterSecondClick, 1);
    EXPECT_EQ(seen.RecNoAfterKey, seen.RecNoBefore);
    EXPECT_EQ(seen.IndicatorText, QStringLiteral("正在执行“当日账务完成”，请稍候……"));
    // The result is handled as before: check, execution, then the refresh.
    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")),
              (QStringList{QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_DRZWWC_ZX")}));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(TBusyScope::Active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ShownBusyIndicator(), nullptr);
    // Input reaches the form again.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_NE(records->RecNo(), seen.RecNoBefore);
}

// A long load of the list is named as the user knows it, not by its business method.
TEST_F(BusyCall, aLongLoadOfTheListIsNamedForTheUser)
{
    Gate gate;
    const auto answer = Server->onCall;
    Server->onCall = [&gate, answer](const QString& method, const QString& request) {
        if (method == SwitchListMethod)
            gate.Wait();
        return answer(method, request);
    };
    ShowForm();
    QString shown;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* indicator = ShownBusyIndicator();
        if (indicator == nullptr && clock.elapsed() < WaitBoundMs)
            return;
        if (indicator != nullptr)
            if (const auto* text = indicator->findChild<QLabel*>(QStringLiteral("BusyIndicatorText")))
                shown = text->text();
        gate.Open();
        driver.stop();
    });
    driver.start(10);

    Choose(QStringLiteral("12"));

    EXPECT_EQ(shown, QStringLiteral("正在执行“读取切换记录”，请稍候……"));
    EXPECT_EQ(gate.Entered(), 1);
}

} // namespace
