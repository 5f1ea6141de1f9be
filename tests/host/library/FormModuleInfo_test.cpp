// GetFormModuleInfo: registered texts, the default from the form's names, and a host
// without module information.
#include "FormModuleInfo.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString Info(const QWidget* form)
{
    QString moduleName = QStringLiteral("unchanged");
    QString section = QStringLiteral("unchanged");
    if (!GetFormModuleInfo(form, moduleName, section))
        return QStringLiteral("none (%1|%2)").arg(moduleName, section);
    return moduleName + u'|' + section;
}

TEST(FormModuleInfo, shouldDefaultToTheFormsNames)
{
    QWidget form;
    EXPECT_EQ(Info(&form), QStringLiteral("QWidget|QWidget"));
    form.setObjectName(QStringLiteral("vqQuorvantelixForm"));
    EXPECT_EQ(Info(&form), QStringLiteral("QWidget|vqQuorvantelixForm"));
}

TEST(FormModuleInfo, shouldAnswerWhatTheHostRegistered)
{
    QWidget form;
    SetFormModuleInfo(&form, {QStringLiteral("vqQuorvantelix.dll"), QStringLiteral("理财产品切换")});
    EXPECT_EQ(Info(&form), QStringLiteral("vqQuorvantelix.dll|理财产品切换"));
    ClearFormModuleInfo(&form);
    EXPECT_EQ(Info(&form), QStringLiteral("QWidget|QWidget"));
}

TEST(FormModuleInfo, shouldForgetADestroyedForm)
{
    auto form = std::make_unique<QWidget>();
    SetFormModuleInfo(form.get(), {QStringLiteral("m"), QStringLiteral("s")});
    form.reset();
    QWidget other;   // may well reuse the address
    other.setObjectName(QStringLiteral("other"));
    EXPECT_EQ(Info(&other), QStringLiteral("QWidget|other"));
}

TEST(FormModuleInfo, shouldAnswerNoneForAHostWithoutInformation)
{
    QWidget form;
    SetFormModuleInfoResolver([](const QWidget*) { return std::optional<FormModuleInfo>(); });
    const QString answer = Info(&form);
    SetFormModuleInfoResolver(nullptr);
    EXPECT_EQ(answer, QStringLiteral("none (unchanged|unchanged)"));
    EXPECT_EQ(Info(&form), QStringLiteral("QWidget|QWidget"));
}

TEST(FormModuleInfo, shouldAnswerNoneForNoForm)
{
    EXPECT_EQ(Info(nullptr), QStringLiteral("none (unchanged|unchanged)"));
}

}  // namespace
