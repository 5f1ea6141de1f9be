// The small controls: TvqComboBoxValue, the date pickers and vqMsgBox.
#include "ScriptedMessageBoxes.h"
#include "vqComboBoxValue.h"
#include "vqDateUtils.h"
#include "vqMsgBox.h"
#include "vqfCommonCalendar.h"

#include <QCalendarWidget>
#include <gtest/gtest.h>

namespace {

// Checks a combo box that pairs each caption with a hidden value, a date picker that trades dates
// as day numbers, and a message box call routed through a replaceable service. Entries flattens a
// combo into "caption=value" pairs plus "@" and the chosen index, so one comparison covers
// pairing, order and selection. The message box test installs its scripted service and queues an
// answer before making the call.
QString Entries(const TvqComboBoxValue& combo)
{
    QStringList entries;
    for (int i = 0; i < combo.Count(); ++i)
        entries << combo.Captions()[i] + u'=' + combo.Values()[i];
    return entries.join(u',') + QStringLiteral(" @%1").arg(combo.ItemIndex());
}

TEST(ComboBoxValue, shouldPairCaptionsWithHiddenValues)
{
    TvqComboBoxValue combo;
    combo.AddItemValue(QStringLiteral("名称"), QStringLiteral("0"));
    combo.AddItemValue(QStringLiteral("日期"), QStringLiteral("1"));
    combo.InsertItemValue(0, QStringLiteral("<全部>"), QStringLiteral("All"));
    // The insertion at 0 moved this entry from index 1 to 2, hence the "@2" below.
    combo.SetValue(QStringLiteral("1"));
    EXPECT_EQ(Entries(combo), QStringLiteral("<全部>=All,名称=0,日期=1 @2"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("日期"));
    EXPECT_EQ(combo.Value(), QStringLiteral("1"));
}

TEST(ComboBoxValue, shouldChooseNoneForAnUnknownValue)
{
    TvqComboBoxValue combo;
    combo.AddItemValue(QStringLiteral("名称"), QStringLiteral("0"));
    combo.SetItemIndex(0);
    // An unknown value drops the choice made before it: the index goes from 0 to -1.
    combo.SetValue(QStringLiteral("7"));
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Value(), QString());
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.Value(), QStringLiteral("0"));
    // An index past the end also clears the choice; it is not clamped to the last entry.
    combo.SetItemIndex(5);
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(DateTimePicker, shouldKeepTheDayOfADayNumber)
{
    TvqfDateTimePicker picker;
    EXPECT_TRUE(picker.calendarPopup());
    picker.SetDate(43800.75);   // 2019-12-01 18:00
    EXPECT_EQ(picker.GetDate(), 43800);
    EXPECT_EQ(picker.date(), QDate(2019, 12, 1));
    EXPECT_EQ(picker.text(), QStringLiteral("2019-12-01"));
}

TEST(DateTimePicker, shouldIgnoreADayNumberOutOfRange)
{
    TvqfDateTimePicker picker;
    picker.SetDate(43800);
    // The setter leaves the earlier date in place instead of clearing or clamping it.
    picker.SetDate(1e9);
    EXPECT_EQ(picker.GetDate(), 43800);
}

TEST(DateTimePicker, shouldAnswerTheDateChosenInTheCalendar)
{
    TvqfDateTimePicker picker;
    picker.SetDate(43800);
    picker.calendarWidget()->setSelectedDate(QDate(2019, 12, 24));
    // Selecting a date from code does not emit clicked, so the user's click is imitated by hand.
    emit picker.calendarWidget()->clicked(QDate(2019, 12, 24));
    EXPECT_EQ(picker.GetDate(), QDateToOleDate(QDate(2019, 12, 24)));
}

TEST(MsgBox, shouldGoThroughTheMessageBoxService)
{
    ScriptedMessageBoxes boxes;
    TScopedMessageBoxService installed(&boxes);
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_EQ(vqMsgBox(QStringLiteral("确认切换？"), QStringLiteral("提示"), 0x121), IDCANCEL);
    ASSERT_EQ(boxes.Count(), 1);
    // The call takes text before title, but this string puts the title first.
    EXPECT_EQ(boxes.Last().ToString(), QStringLiteral("提示|确认切换？|0x121"));
}

}  // namespace
