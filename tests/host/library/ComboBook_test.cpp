// TvqComboBook: the account sets of the current user, the chosen id as text, its change
// event, and the grant bits.
#include "ShownText.h"
#include "ScriptedServerConnection.h"
#include "vqComboBook.h"

#include <QComboBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class ComboBook : public ::testing::Test {
protected:
    ComboBook()
    {
        server.dictionaries.insert(QStringLiteral("用户账套"), {{QStringLiteral("12"), QStringLiteral("基金A")},
                                                              {QStringLiteral("15"), QStringLiteral("基金B")}});
        server.dictionaries.insert(QStringLiteral("管理账套"), {{QStringLiteral("3"), QStringLiteral("管理C")}});
        // Records each change as sender and value. The value is read from the chooser while the
        // event runs, so the tests also check that the new value is already in place when it
        // fires.
        chooser.SetOnChange(TNotifyEvent(this, [this](QObject* sender) {
            changes << QStringLiteral("%1:%2").arg(sender == &chooser ? QStringLiteral("chooser") : QStringLiteral("?"),
                                                  chooser.Value());
        }));
    }

    // Declared before the chooser, so it is made first and destroyed last, and the chooser has a
    // connection for its whole life.
    ScriptedServerConnection server;
    TvqComboBook chooser;
    QStringList changes;
};

TEST_F(ComboBook, shouldOfferTheUsersAccountSets)
{
    chooser.Reload();
    EXPECT_EQ(chooser.BookType(), QStringLiteral("用户账套"));
    EXPECT_EQ(chooser.Codes(), (QStringList{QStringLiteral("12"), QStringLiteral("15")}));
    EXPECT_EQ(chooser.ComboBox()->itemText(0), QStringLiteral("12_基金A"));
    EXPECT_EQ(chooser.Value(), QString());
    // A QComboBox takes the first entry as current when it is filled from empty, so the chooser
    // has to undo that: nothing is chosen until a value is set.
    EXPECT_EQ(chooser.ComboBox()->currentIndex(), -1);
}

TEST_F(ComboBook, shouldChooseAnOfferedIdAndFireOnce)
{
    QSignalSpy spy(&chooser, &TvqComboBook::ValueChanged);
    // There was no Reload before, so SetValue has to fetch the entries itself before it can find
    // "15".
    chooser.SetValue(QStringLiteral("15"));
    // Setting the value already chosen is no change, so neither the handler nor the signal fires a
    // second time.
    chooser.SetValue(QStringLiteral("15"));
    EXPECT_EQ(chooser.Value(), QStringLiteral("15"));
    EXPECT_EQ(chooser.ComboBox()->currentText(), QStringLiteral("15_基金B"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("chooser:15")});
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ComboBook, shouldChooseNoneForAnIdNotOffered)
{
    chooser.SetValue(QStringLiteral("12"));
    // An id that is not offered clears the choice instead of keeping "12", and the clearing fires
    // its own event with an empty value.
    chooser.SetValue(QStringLiteral("0"));
    EXPECT_EQ(chooser.Value(), QString());
    EXPECT_EQ(chooser.ComboBox()->currentIndex(), -1);
    EXPECT_EQ(changes, (QStringList{QStringLiteral("chooser:12"), QStringLiteral("chooser:")}));
}

TEST_F(ComboBook, shouldFollowTheUsersChoice)
{
    chooser.Reload();
    // Stands for the user's pick from the box; index 1 is the second entry, id 15.
    chooser.ComboBox()->setCurrentIndex(1);
    EXPECT_EQ(chooser.Value(), QStringLiteral("15"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("chooser:15")});
}

TEST_F(ComboBook, shouldKeepTheChoiceThroughAReloadWhileOffered)
{
    chooser.SetValue(QStringLiteral("12"));
    // "12" is still offered, so the choice is found again in the new entries and no event fires,
    // though the box was filled anew.
    chooser.Reload();
    EXPECT_EQ(chooser.Value(), QStringLiteral("12"));
    // Removes "12" on the server. The chooser notices at the next Reload, drops the choice and
    // fires once with an empty value.
    server.dictionaries[QStringLiteral("用户账套")].removeFirst();
    chooser.Reload();
    EXPECT_EQ(chooser.Value(), QString());
    EXPECT_EQ(changes, (QStringList{QStringLiteral("chooser:12"), QStringLiteral("chooser:")}));
}

TEST_F(ComboBook, shouldReadAnotherDictionaryForAnotherBookType)
{
    chooser.SetValue(QStringLiteral("12"));
    // The new dictionary is read without a call of Reload, and "12", which it does not offer, is
    // dropped.
    chooser.SetBookType(QStringLiteral("管理账套"));
    EXPECT_EQ(chooser.Codes(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(chooser.Value(), QString());
}

TEST_F(ComboBook, shouldKeepItsSettings)
{
    chooser.SetEntryID(5);
    chooser.SetMultiSelect(true);
    chooser.SetShowEditButton(false);
    chooser.SetItemHeight(20);
    // The two switches are written as 1 and 0.
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                  .arg(chooser.EntryID())
                  .arg(chooser.MultiSelect())
                  .arg(chooser.ShowEditButton())
                  .arg(chooser.ItemHeight()),
              QStringLiteral("5 1 0 20"));
    // setProperty returns true only for a property the class declares, so this also checks that
    // BookType can be set by name.
    EXPECT_TRUE(chooser.setProperty("BookType", QStringLiteral("基金账套")));
    EXPECT_EQ(chooser.BookType(), QStringLiteral("基金账套"));
}

TEST_F(ComboBook, shouldAnswerTheGrantBitsOfTheConnection)
{
    // The grants are bits: 2 | 4 is 6, and they come back unchanged. An account set without an
    // entry gives 0.
    server.grants.insert(12, 2 | 4);
    EXPECT_EQ(chooser.GetBookGrant(12), 6);
    EXPECT_EQ(chooser.GetBookGrant(15), 0);
}

TEST(ComboBookWithoutServer, shouldOfferNothingAndGrantNothing)
{
    TvqComboBook chooser;
    // Without a connection no entry can be fetched, so the id is not offered and nothing is
    // chosen.
    chooser.SetValue(QStringLiteral("12"));
    EXPECT_EQ(chooser.Value(), QString());
    EXPECT_EQ(chooser.GetBookGrant(12), 0);
}

}  // namespace

namespace {

// A name too long for the box is shown whole as the box's tool tip (the box itself ends it in
// "…"); the tip follows the choice.
TEST_F(ComboBook, shouldShowTheChosenNameWholeAsItsToolTip)
{
    // Added before the chooser first reads the dictionary; a later change would need a Reload to
    // be seen.
    server.dictionaries[QStringLiteral("用户账套")].append({QStringLiteral("14"), QStringLiteral("专户理财三号资产管理计划")});
    chooser.resize(201, 20);
    chooser.show();
    chooser.SetValue(QStringLiteral("14"));
    EXPECT_EQ(chooser.ComboBox()->toolTip(), QStringLiteral("14_专户理财三号资产管理计划"));
    chooser.SetValue(QStringLiteral("12"));
    EXPECT_EQ(chooser.ComboBox()->toolTip(), QStringLiteral("12_基金A"));
    // Choosing none has to clear the tip too, or the name of the last choice would stay.
    chooser.SetValue(QString());
    EXPECT_EQ(chooser.ComboBox()->toolTip(), QString());
}

TEST_F(ComboBook, shouldShowTheChosenNameAsPlainTextInItsToolTip)
{
    // Qt shows a tool tip that looks like markup as rich text, so this name would turn into a
    // picture and lose its first part.
    server.dictionaries[QStringLiteral("用户账套")].append({QStringLiteral("14"), QStringLiteral("<img src=\"x.png\">专户")});
    chooser.show();
    chooser.SetValue(QStringLiteral("14"));
    // Compares what the user gets to read, not the stored tip, which may have to be escaped to
    // show the name literally.
    EXPECT_EQ(ShownText(chooser.ComboBox()->toolTip()), QStringLiteral("14_<img src=\"x.png\">专户"));
}

} // namespace
