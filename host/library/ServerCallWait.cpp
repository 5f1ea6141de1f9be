#include "ServerCallWait.h"

#include "TBusyScope.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

QString currentCaption;

// The small window that tells the user what the application is waiting for.
class BusyIndicator : public QFrame {
public:
    // Not a child of the window it covers: nothing the wait lets run can take it away.
    BusyIndicator(const QString& step, const QString& method, const QWidget* over)
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QString::fromLatin1(BusyIndicatorName));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto* text = new QLabel(QStringLiteral("正在执行“%1”，请稍候……").arg(step), this);
        text->setObjectName(QStringLiteral("BusyIndicatorText"));
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);   // no end known: the bar runs to and fro
        bar->setTextVisible(false);
        bar->setFixedHeight(12);
        layout->addWidget(bar);
        if (step != method) {
            auto* detail = new QLabel(QStringLiteral("业务方法 %1").arg(method), this);
            detail->setTextFormat(Qt::PlainText);
            detail->setForegroundRole(QPalette::PlaceholderText);
            layout->addWidget(detail);
        }
        adjustSize();
        // The first adjustSize finds the natural width; a window of 180 is then widened to 260, a
        // wider one keeps its width.
        setMinimumWidth(std::max(width(), 260));
        adjustSize();
        PlaceOver(over);
    }

private:
    void PlaceOver(const QWidget* over)
    {
        QRect area;
        if (over != nullptr)
            area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        // Without a window to cover, the primary screen's centre is used; without a screen the
        // area stays empty.
        QRect frame = rect();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
};

// The worker's result, handed to the waiting thread.
struct CallOutcome {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    BusinessResult Result;
    std::exception_ptr Error;
};

// Ends the waiting event loop once the worker is done; lives on the user-interface thread.
// The answer is there at that moment even when a dialog opened meanwhile keeps the loop from
// returning: the indicator goes and input flows again at once.
class LoopEnder : public QObject {
public:
    QEventLoop Loop;
    bool Ended = false;
    std::function<void()> OnEnd;
    void End()
    {
        Ended = true;
        if (OnEnd)
            OnEnd();
        Loop.quit();
    }
};

// Keeps the busy indicator out of the way of a modal dialog that opens during the wait: the
// indicator shows only while no such dialog is up.
class IndicatorYield : public QObject {
public:
    explicit IndicatorYield(QWidget*& indicator) : FIndicator(indicator) { qApp->installEventFilter(this); }
    ~IndicatorYield() override { qApp->removeEventFilter(this); }
    void Update()
    {
        if (FIndicator != nullptr)
            FIndicator->setVisible(!TBusyScope::DialogOpenedDuringWork());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowActivate) && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow() && watched != FIndicator)
            QMetaObject::invokeMethod(this, [this] { Update(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget*& FIndicator;
};

bool OnUserInterfaceThread()
{
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

// Captions nest: with "B" set inside "A", the end of "B" brings "A" back. The objects must
// therefore end in the reverse order of their creation.
TBusyStepCaption::TBusyStepCaption(const QString& caption)
    : FPrevious(currentCaption)
{
    currentCaption = caption;
}

TBusyStepCaption::~TBusyStepCaption()
{
    currentCaption = FPrevious;
}

QString TBusyStepCaption::Current()
{
    return currentCaption;
}

BusinessResult WaitForServerCall(const QString& method, const std::function<BusinessResult()>& call)
{
    if (!OnUserInterfaceThread())
        return call();

    TBusyScope busy;
    CallOutcome outcome;
    LoopEnder ender;
    std::thread worker([&] {
        try {
            outcome.Result = call();
        } catch (...) {
            outcome.Error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(outcome.Lock);
            outcome.Finished = true;
        }
        outcome.Done.notify_all();
        QMetaObject::invokeMethod(&ender, [&ender] { ender.End(); }, Qt::QueuedConnection);
    });

    // A short call is simply waited for: no events run in between, as before.
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(outcome.Lock);
        finished = outcome.Done.wait_for(lock, std::chrono::milliseconds(ServerCallQuietMs), [&] { return outcome.Finished; });
    }
    if (!finished) {
        const QString step = TBusyStepCaption::Current().isEmpty() ? method : TBusyStepCaption::Current();
        QPointer<QWidget> over = QApplication::activeWindow();
        std::unique_ptr<BusyIndicator> indicator;
        QWidget* shown = nullptr;
        IndicatorYield yield(shown);
        QTimer showLater;
        showLater.setSingleShot(true);
        QObject::connect(&showLater, &QTimer::timeout, &showLater, [&] {
            indicator = std::make_unique<BusyIndicator>(step, method, over.data());
            shown = indicator.get();
            if (!TBusyScope::DialogOpenedDuringWork())
                indicator->show();
        });
        ender.OnEnd = [&] {
            showLater.stop();
            shown = nullptr;
            indicator.reset();
            busy.StopBlocking();
        };
        showLater.start(BusyIndicatorDelayMs - ServerCallQuietMs);
        if (!ender.Ended)
            ender.Loop.exec();
        ender.OnEnd = nullptr;
    }
    worker.join();
    if (outcome.Error)
        std::rethrow_exception(outcome.Error);
    return std::move(outcome.Result);
}
