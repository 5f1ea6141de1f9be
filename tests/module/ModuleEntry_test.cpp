// The module's entry and host contract, seen as a host sees them: the built module library
// loaded with QLibrary, its export called, its form reached through IModuleForm and the host
// message.
#include "HostMessage.h"
#include "IModuleForm.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedServerConnection.h"
#include "TApplication.h"
#include "Vqiniutils.h"
#include "vqComboBook.h"
#include "vqQuorvantelix.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The library is loaded once for the whole suite, while each test gets its own folder, scripted
// server, message boxes and list of forms.
class ModuleEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Library = new QLibrary(QStringLiteral(VQ_MODULE_PATH));
        ASSERT_TRUE(Library->load()) << Library->errorString().toStdString();
        // resolve() gives null when the export is missing, which SetUp() then reports for each
        // test. The cast is unchecked, so TQuorvantelixEntry must match the exported function's
        // signature exactly.
        Entry = reinterpret_cast<TQuorvantelixEntry>(Library->resolve(QuorvantelixExportName));
    }

    void SetUp() override
    {
        ASSERT_NE(Entry, nullptr);
        ASSERT_TRUE(Dir.isValid());
        // Both paths point into the temporary folder, which keeps the test away from real
        // settings. They are set outside the fixture object and would outlast it, so TearDown()
        // resets them.
        SetIniFilename(Dir.filePath(QStringLiteral("vqhost.ini")));
        SetHostExecutablePath(Dir.filePath(QStringLiteral("vqhost")));
        // The two account sets the chooser can offer. Tests below select "12" by hand and "0"
        // through the host message.
        Server.dictionaries.insert(QStringLiteral("用户账套"), {{QStringLiteral("0"), QStringLiteral("零号账套")},
                                                             {QStringLiteral("12"), QStringLiteral("稳健增利一号基金")}});
        Server.databaseDate = 43800.4;
    }

    void TearDown() override
    {
        // A QPointer turns null when its form has been destroyed elsewhere, and deleting null does
        // nothing, so no form is deleted twice. The forms go here, while the scripted server and
        // message boxes still exist.
        for (const QPointer<QWidget>& form : Forms)
            delete form.data();
        SetIniFilename(QString());
        SetHostExecutablePath(QString());
    }

    // Calls the export as a host would and records the form for TearDown(). Tests should create
    // forms through this method, or they must delete them themselves.
    QWidget* Create(const char16_t* text, std::int32_t number, std::int32_t* status)
    {
        QWidget* form = Entry(text, number, status);
        Forms.append(form);
        return form;
    }

    // Gives null when the form does not implement the interface. qobject_cast goes by Qt's
    // meta-object data and not by C++ RTTI, so it also works for an object made inside the loaded
    // library.
    static IModuleForm* Module(QWidget* form) { return qobject_cast<IModuleForm*>(form); }
    static QTreeWidget* Tree(QWidget* form) { return form->findChild<QTreeWidget*>(QStringLiteral("tvYwlb")); }
    static TvqComboBook* Chooser(QWidget* form) { return form->findChild<TvqComboBook*>(QStringLiteral("cb_ztbh")); }

    static inline QLibrary* Library = nullptr;
    static inline TQuorvantelixEntry Entry = nullptr;
    QTemporaryDir Dir;
    ScriptedServerConnection Server;
    ScriptedMessageBoxes Boxes;
    // Has to stay below Boxes: members are built in order and destroyed in reverse, so the boxes
    // exist for as long as they are installed.
    TScopedMessageBoxService BoxesInstalled{&Boxes};
    QList<QPointer<QWidget>> Forms;
};

TEST_F(ModuleEntry, setsTheStatusToZeroAndHandsBackAFormThatIsNotShown)
{
    // Any value but zero would do; it shows that the entry really writes the status.
    std::int32_t status = -7;
    QWidget* form = Create(u"", 0, &status);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_STREQ(form->metaObject()->className(), "TvqQuorvantelixForm");
    EXPECT_TRUE(Application()->Forms().contains(form)) << "owned by the host's application object";
}

TEST_F(ModuleEntry, aNullStatusPointerStillGivesAForm)
{
    QWidget* form = Create(u"", 0, nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(Module(form), nullptr);
}

TEST_F(ModuleEntry, anyTextAndNumberGiveTheSameKindOfForm)
{
    std::int32_t status = 5;
    QWidget* first = Create(u"", 0, &status);
    QWidget* second = Create(u"任意文字 any text", -123456, &status);
    // The extremes: no text at all and the largest 32-bit number. Neither may end up in the tree
    // or the chooser, both of which start empty.
    QWidget* third = Create(nullptr, 2147483647, &status);
    for (QWidget* form : {first, second, third}) {
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->metaObject()->className(), "TvqQuorvantelixForm");
        EXPECT_EQ(Tree(form)->topLevelItemCount(), 0);
        EXPECT_TRUE(Chooser(form)->Value().isEmpty());
    }
    EXPECT_NE(first, second) << "every call makes a new form";
    EXPECT_EQ(status, 0);
}

TEST_F(ModuleEntry, queryModuleAnswersZeroBeforeAndAfterShowing)
{
    QWidget* form = Create(u"", 0, nullptr);
    ASSERT_NE(Module(form), nullptr);
    EXPECT_EQ(Module(form)->QueryModule(), 0);
    form->show();
    // Lets the work triggered by showing the form run, so the second answer comes from a form that
    // is fully up.
    QCoreApplication::processEvents();
    EXPECT_EQ(Module(form)->QueryModule(), 0);
}

TEST_F(ModuleEntry, theHostMessageWithAnotherSubFunctionChangesNothingAndIsConsumed)
{
    QWidget* form = Create(u"", 0, nullptr);
    form->show();
    QCoreApplication::processEvents();
    Chooser(form)->SetValue(QStringLiteral("12"));
    // Choosing "12" may itself call the server. Clearing the record here leaves only calls caused
    // by the message for the check below.
    Server.calls.clear();

    // The last argument carries the account set id, here 0. If the form acted on sub-function 1 as
    // well, the chooser would change from "12" to "0".
    THostMessageEvent message(WM_SETACCOUNTSET, 1, 0);
    QCoreApplication::sendEvent(form, &message);

    EXPECT_TRUE(message.Consumed);
    EXPECT_EQ(Chooser(form)->Value(), QStringLiteral("12"));
    EXPECT_TRUE(Server.calls.isEmpty());
}

TEST_F(ModuleEntry, theHostMessageHandsTheAccountSetIdAsTextToTheChooser)
{
    QWidget* form = Create(u"", 0, nullptr);
    form->show();
    QCoreApplication::processEvents();

    // Id 0 is a real account set and must not be taken for "none". The chooser of a new form is
    // empty, so "0" can only come from handling the message.
    THostMessageEvent message(WM_SETACCOUNTSET, SetAccountSetSubFunction, 0);
    QCoreApplication::sendEvent(form, &message);

    EXPECT_TRUE(message.Consumed);
    EXPECT_EQ(Chooser(form)->Value(), QStringLiteral("0"));
}

TEST_F(ModuleEntry, reloadModuleOnAShownFormLeavesOneGroupAndOneSelectedListNode)
{
    QWidget* form = Create(u"", 0, nullptr);
    form->show();
    QCoreApplication::processEvents();

    // The form has already been shown, so the reload must leave a single group and not add a
    // second one to the tree.
    Module(form)->ReloadModule();

    QTreeWidget* tree = Tree(form);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->childCount(), 0);
    // Group and list node carry the same text, so the selection is checked by comparing the node
    // itself, not its caption.
    EXPECT_EQ(tree->currentItem(), group->child(0));
    EXPECT_EQ(group->text(0), QStringLiteral("理财产品资管新规分类核算切换"));
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("理财产品资管新规分类核算切换"));
}

} // namespace
