/*
 * Runs work through an application object's SafeCall and checks what becomes of an exception that
 * escapes it. With no OnException handler the message goes to a message box. An assigned handler
 * gets the sender and the exception instead, and the box returns only if that handler itself
 * throws. Two further tests cover which forms the application frees with itself. The fixture
 * answers boxes with a scripted double, so nothing waits for a click.
 */
#include "Exception.h"
#include "TApplication.h"
#include "TForm.h"
#include "UiTestSupport.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using UiTest::PrintTo;

class TApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { App.SetTitle("Host"); }

    // Declared before App, so the scripted boxes are still installed while App is destroyed.
    ScriptedBoxesFixtureHelper Scripted;
    TApplication App;
};

struct ErrorCase {
    const char* Name;
    void (*Raise)();
    const char* Shown;
};

class DefaultErrorReportTest : public TApplicationTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DefaultErrorReportTest, shouldShowTheMessageWithTheErrorIconAndGoOn)
{
    const bool ended = App.SafeCall(GetParam().Raise);
    EXPECT_FALSE(ended);
    ASSERT_EQ(Scripted.Boxes.Count(), 1);
    // Title, text and flags are joined by bars: the runtime_error row must give "Host|disk
    // full|0x10".
    EXPECT_EQ(Scripted.Boxes.Last().ToString(), QString("Host|%1|0x10").arg(QString::fromUtf8(GetParam().Shown)));
}

INSTANTIATE_TEST_SUITE_P(Errors, DefaultErrorReportTest,
    ::testing::Values(
        ErrorCase{"PlatformException", [] { throw Exception("账套不存在"); }, "账套不存在"},
        ErrorCase{"StandardException", [] { throw std::runtime_error("disk full"); }, "disk full"},
        ErrorCase{"AnythingElse", [] { throw 42; }, "An unknown error occurred."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TApplicationTest, shouldShowNothingWhenTheWorkEndsNormally)
{
    int runs = 0;
    EXPECT_TRUE(App.SafeCall([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Scripted.Boxes.Count(), 0);
}

TEST_F(TApplicationTest, shouldHandTheErrorToOnExceptionInsteadOfTheBox)
{
    QObject sender;
    QString seen;
    QObject* seenSender = nullptr;
    App.SetOnException({&App, [&](QObject* s, std::exception_ptr e) {
                            seenSender = s;
                            seen = TApplication::ExceptionMessage(e);
                        }});
    App.SafeCall([] { throw Exception("boom"); }, &sender);
    EXPECT_EQ(seen, "boom");
    EXPECT_EQ(seenSender, &sender);
    EXPECT_EQ(Scripted.Boxes.Count(), 0);
}

TEST_F(TApplicationTest, shouldFallBackToTheBoxWhenOnExceptionFails)
{
    // The handler's own error replaces the one it was given: the single box says "report failed",
    // not "first", and nothing escapes SafeCall.
    App.SetOnException({&App, [](QObject*, std::exception_ptr) { throw Exception("report failed"); }});
    EXPECT_NO_THROW(App.SafeCall([] { throw Exception("first"); }));
    ASSERT_EQ(Scripted.Boxes.Count(), 1);
    EXPECT_EQ(Scripted.Boxes.Last().Text, "report failed");
}

TEST_F(TApplicationTest, shouldBeReportingOnlyWhileTheReportIsShown)
{
    bool reportingInside = false;
    App.SetOnException({&App, [&](QObject*, std::exception_ptr) { reportingInside = App.Reporting(); }});
    App.SafeCall([] { throw Exception("x"); });
    EXPECT_TRUE(reportingInside);
    EXPECT_FALSE(App.Reporting());
}

TEST_F(TApplicationTest, shouldBeTheCurrentApplicationObjectOnceMade)
{
    EXPECT_EQ(Application(), &App);
}

TEST(TApplicationOwnershipTest, shouldFreeTheFormsItOwns)
{
    auto* app = new TApplication;
    QPointer<TForm> owned = new TForm(app);
    QPointer<TForm> given = new TForm(app);
    // RemoveForm ends ownership as well as listing, so this form outlives the application and the
    // test must delete it.
    app->RemoveForm(given);
    EXPECT_EQ(app->Forms(), QList<QWidget*>{owned.data()});
    delete app;
    EXPECT_TRUE(owned.isNull());
    ASSERT_FALSE(given.isNull());
    delete given.data();
}

TEST(TApplicationOwnershipTest, shouldForgetAFormFreedBeforeIt)
{
    TApplication app;
    auto* form = new TForm(&app);
    // The form goes first here; a pointer left in the list would dangle when app is destroyed.
    delete form;
    EXPECT_TRUE(app.Forms().isEmpty());
}

} // namespace
