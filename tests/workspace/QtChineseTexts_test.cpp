// Qt's own texts in the module's language: the server's question (-9) shown in a real message
// box once the host has installed Qt's Chinese translation.
#include "WorkspaceTestSupport.h"

#include "MessageBoxService.h"
#include "QtTranslation.h"
#include "RenderForReview.h"
#include "TAction.h"
#include "vqQuorvantelixForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

class QtChineseTexts : public WorkspaceFixture {};

// What the user saw in the box and how it was answered.
struct SeenBox {
    QStringList Buttons;
    QString DefaultButton;
    QString Text;
};

// Reads the next modal message box once it is up, then presses Enter on it.
void PressEnterOnNextBox(SeenBox& seen)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        for (QAbstractButton* button : box->buttons())
            seen.Buttons << button->text();
        seen.DefaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.Text = box->text();
        SaveRenderForReview(box->grab().toImage(), "question-box.png");
        SaveRenderForReview(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "question-screen.png");
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll->start(10);
}

TEST_F(QtChineseTexts, theServersQuestionOffersOkAndCancelInChineseWithCancelPreselected)
{
    ASSERT_TRUE(InstallQtChineseTranslation()) << "Qt's translations are installed by scripts/setup";
    TScopedMessageBoxService realBoxes(nullptr);
    Server->Answers[QStringLiteral("LCCP_DRZWWC_JY")] = {{-9, {}, QStringLiteral("有凭证尚未审核，确定完成当日账务吗？")}};
    ShowForm();
    Choose(QStringLiteral("12"));
    Server->calls.clear();

    SeenBox seen;
    PressEnterOnNextBox(seen);
    Form->actWC->Execute();

    EXPECT_EQ(seen.Text, QStringLiteral("有凭证尚未审核，确定完成当日账务吗？"));
    EXPECT_EQ(seen.Buttons.size(), 2);
    EXPECT_TRUE(seen.Buttons.contains(QStringLiteral("确定"))) << seen.Buttons.join(u',').toStdString();
    EXPECT_TRUE(seen.Buttons.contains(QStringLiteral("取消"))) << seen.Buttons.join(u',').toStdString();
    EXPECT_EQ(seen.DefaultButton, QStringLiteral("取消"));
    // Enter took the preselected Cancel: the execution step was not sent.
    EXPECT_EQ(Server->MethodsCalled(QStringLiteral("LCCP_")), QStringList{QStringLiteral("LCCP_DRZWWC_JY")});
}

} // namespace
