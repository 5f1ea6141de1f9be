/*
 * Checks message boxes on three levels: how a flag word becomes icon, buttons and answers, how a
 * real QMessageBox looks and answers, and how a scripted service takes its place. ShowMessageBox
 * goes to the service installed at the time; the real-box tests remove it so that a dialog opens,
 * and the scripted tests install a recorder for one scope. A real box blocks until it is closed,
 * so its tests schedule the inspection before they open it.
 */
#include "MessageBoxService.h"
#include "ScriptedMessageBoxes.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using UiTest::PrintTo;

// Names the answers in the order given, so a comparison also checks the order of the buttons. A
// number without a name is printed as it is and not dropped, which makes an unexpected answer
// visible in the failure message.
QString AnswersText(const QList<int>& answers)
{
    QStringList names;
    for (int answer : answers) {
        switch (answer) {
        case IDOK: names << "OK"; break;
        case IDCANCEL: names << "Cancel"; break;
        case IDABORT: names << "Abort"; break;
        case IDRETRY: names << "Retry"; break;
        case IDIGNORE: names << "Ignore"; break;
        case IDYES: names << "Yes"; break;
        case IDNO: names << "No"; break;
        default: names << QString::number(answer);
        }
    }
    return names.join(',');
}

// What one flag word has to give; an EscapeAnswer of 0 means that the box cannot be left without
// choosing a button.
struct LayoutCase {
    const char* Name;
    int Flags;
    QMessageBox::Icon Icon;
    const char* Buttons;
    int DefaultAnswer;
    int EscapeAnswer;
};

class MessageBoxLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageBoxLayoutTest, shouldGiveTheIconButtonsAndDefaultOfTheFlags)
{
    const LayoutCase& c = GetParam();
    const MessageBoxLayout layout = MessageBoxLayout::OfFlags(c.Flags);
    EXPECT_EQ(layout.Icon, c.Icon);
    EXPECT_EQ(AnswersText(layout.Buttons), QString::fromLatin1(c.Buttons));
    EXPECT_EQ(layout.DefaultAnswer, c.DefaultAnswer);
    EXPECT_EQ(layout.EscapeAnswer, c.EscapeAnswer);
}

// The flags add up from separate parts. 0x121 is 0x1 for OK and Cancel, 0x20 for the question icon
// and 0x100 for the second button as default, hence Cancel. 0x243 is 0x3 for Yes, No and Cancel,
// 0x40 for the information icon and 0x200 for the third button. 0x200 with a single button has no
// third one to choose and falls back to the first.
INSTANTIATE_TEST_SUITE_P(Flags, MessageBoxLayoutTest,
    ::testing::Values(
        LayoutCase{"OkOnly", 0, QMessageBox::NoIcon, "OK", IDOK, IDOK},
        LayoutCase{"Error", 16, QMessageBox::Critical, "OK", IDOK, IDOK},
        LayoutCase{"Exclamation", 0x30, QMessageBox::Warning, "OK", IDOK, IDOK},
        LayoutCase{"QuestionOkCancelCancelDefault", 0x121, QMessageBox::Question, "OK,Cancel", IDCANCEL, IDCANCEL},
        LayoutCase{"OkCancelOkDefault", 0x1, QMessageBox::NoIcon, "OK,Cancel", IDOK, IDCANCEL},
        LayoutCase{"YesNoHasNoEscape", 0x24, QMessageBox::Question, "Yes,No", IDYES, 0},
        LayoutCase{"YesNoCancelThirdDefault", 0x243, QMessageBox::Information, "Yes,No,Cancel", IDCANCEL, IDCANCEL},
        LayoutCase{"DefaultBeyondButtonsIsFirst", 0x200, QMessageBox::NoIcon, "OK", IDOK, IDOK}),
    [](const auto& info) { return std::string(info.param.Name); });

// Looks at the box while it is open (it runs its own modal loop) and closes it with a click.
class RealBoxTest : public ::testing::Test {
protected:
    // Without a service ShowMessageBox opens a real box. TearDown puts the former service back
    // even after a failed assertion, so later tests do not open dialogs.
    void SetUp() override { FPrevious = SetMessageBoxService(nullptr); }
    void TearDown() override { SetMessageBoxService(FPrevious); }

    // Opens a box, lets the callback examine it and choose a button, and returns the answer of
    // ShowMessageBox. A callback that returns null closes the box without a button.
    int ShowAndInspect(const QString& text, const QString& caption, int flags,
        const std::function<QAbstractButton*(QMessageBox&)>& inspectAndChoose)
    {
        bool inspected = false;
        // The zero timer fires only once an event loop runs, and that is the loop of the box
        // opened below. Scheduling it after ShowMessageBox would be too late, because that call
        // returns only when the box is closed.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = OpenBox();
            if (box == nullptr)
                return;
            inspected = true;
            if (QAbstractButton* choice = inspectAndChoose(*box))
                choice->click();
            else
                box->reject();
        });
        const int answer = ShowMessageBox(text, caption, flags);
        // Stays false when no box was found, so a test cannot pass without its checks having run.
        EXPECT_TRUE(inspected);
        return answer;
    }

private:
    static QMessageBox* OpenBox()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return box;
        // Used when the active modal widget is not a message box; hidden boxes are skipped because
        // they are not open.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

    // Borrowed, not owned: kept only to be put back.
    IMessageBoxService* FPrevious = nullptr;
};

struct RealBoxCase {
    const char* Name;
    int Flags;
    QMessageBox::Icon Icon;
    QList<QMessageBox::StandardButton> Buttons;
    QMessageBox::StandardButton Default;
};

class RealBoxLayoutTest : public RealBoxTest, public ::testing::WithParamInterface<RealBoxCase> {};

TEST_P(RealBoxLayoutTest, shouldShowIconButtonsDefaultAndCaptionOfTheFlags)
{
    const RealBoxCase& c = GetParam();
    QString seen;
    const int answer = ShowAndInspect("text", "caption", c.Flags, [&](QMessageBox& box) -> QAbstractButton* {
        QList<QMessageBox::StandardButton> buttons;
        for (QAbstractButton* button : box.buttons())
            buttons << box.standardButton(button);
        // Both lists are sorted because the order of the buttons is not what this test compares.
        std::sort(buttons.begin(), buttons.end());
        QList<QMessageBox::StandardButton> expected = c.Buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(box.icon(), c.Icon);
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.Default);
        seen = box.windowTitle();
        // Clicking the default button ties the real box to the layout: for 0x121 it is Cancel, so
        // the answer must be the layout's DefaultAnswer, IDCANCEL.
        return box.defaultButton();
    });
    EXPECT_EQ(seen, "caption");
    EXPECT_EQ(answer, MessageBoxLayout::OfFlags(c.Flags).DefaultAnswer);
}

INSTANTIATE_TEST_SUITE_P(Flags, RealBoxLayoutTest,
    ::testing::Values(
        RealBoxCase{"OkOnly", 0, QMessageBox::NoIcon, {QMessageBox::Ok}, QMessageBox::Ok},
        RealBoxCase{"Error", 16, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok},
        RealBoxCase{"Exclamation", 0x30, QMessageBox::Warning, {QMessageBox::Ok}, QMessageBox::Ok},
        RealBoxCase{"QuestionCancelDefault", 0x121, QMessageBox::Question,
            {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cancel is the default of 0x121, so IDOK can only come from the button that was clicked.
TEST_F(RealBoxTest, shouldAnswerOkWithOneWhenOkIsChosenOnAQuestion)
{
    const int answer = ShowAndInspect("go on?", "c", 0x121,
        [](QMessageBox& box) { return box.button(QMessageBox::Ok); });
    EXPECT_EQ(answer, IDOK);
}

TEST_F(RealBoxTest, shouldAnswerCancelWhenAQuestionIsClosedWithoutAButton)
{
    // Null makes the helper call reject(), which stands for closing the box by Escape.
    const int answer = ShowAndInspect("go on?", "c", 0x121, [](QMessageBox&) { return nullptr; });
    EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(RealBoxTest, shouldShowServerTextAsPlainTextNotAsMarkup)
{
    const QString serverText = "<b>余额</b> &amp; <a href='x'>link</a>";
    ShowAndInspect(serverText, "c", 0x30, [&](QMessageBox& box) -> QAbstractButton* {
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), serverText);
        // Looks at the labels inside the box as well, since they are what the user sees: one must
        // carry the text unchanged and in plain format.
        bool shownLiterally = false;
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == serverText && label->textFormat() == Qt::PlainText)
                shownLiterally = true;
        EXPECT_TRUE(shownLiterally);
        return box.button(QMessageBox::Ok);
    });
}

TEST(ScriptedMessageBoxesTest, shouldRecordEveryBoxAndAnswerFromTheQueue)
{
    ScriptedMessageBoxes boxes;
    // Declared after boxes and so destroyed before it: the former service is back before the
    // recorder goes away.
    TScopedMessageBoxService use(&boxes);
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(ShowMessageBox("first", "cap", 0x121), IDOK);
    // The queue is empty by now, so this OK is the default of 0x30. The first call proves the
    // queue, as its own default would have been Cancel.
    EXPECT_EQ(ShowMessageBox("second", "cap", 0x30), IDOK);
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Calls()[0].ToString(), "cap|first|0x121");
    EXPECT_EQ(boxes.Last().ToString(), "cap|second|0x30");
    EXPECT_EQ(boxes.Last().Answer, IDOK);
}

TEST(ScriptedMessageBoxesTest, shouldAnswerTheDefaultButtonWithoutAQueuedAnswer)
{
    ScriptedMessageBoxes boxes;
    TScopedMessageBoxService use(&boxes);
    EXPECT_EQ(ShowMessageBox("question", "cap", 0x121), IDCANCEL);
    EXPECT_EQ(ShowMessageBox("note", "cap", 0), IDOK);
}

TEST(ScriptedMessageBoxesTest, shouldPutThePreviousServiceBackAfterTheScope)
{
    IMessageBoxService* before = &MessageBoxService();
    {
        ScriptedMessageBoxes boxes;
        TScopedMessageBoxService use(&boxes);
        EXPECT_EQ(&MessageBoxService(), &boxes);
    }
    EXPECT_EQ(&MessageBoxService(), before);
}

} // namespace
