// The find dialog and the search: layout, scopes, the remembered text and scope, matching
// rules, wrapping, enabling, faults.
#include "RenderForReview.h"
#include "ListFrameBehaviourTestSupport.h"

#include "vqFindDialog.h"

#include "TADODataSet.h"
#include "TAction.h"
#include "TField.h"
#include "TMenuItem.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "DataErrors.h"
#include "RecordsetBuilder.h"
#include "TDataSource.h"
#include "vqComboBoxValue.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Runs the find action with a runner that plays `script` on the open dialog instead of a
// person; answers whether the dialog was opened.
class FindFixture : public ListFrameFixture {
protected:
    bool RunFind(const std::function<void(TvqFindDialog&)>& script)
    {
        // Stays false when the action does not open a dialog, so callers can test for that as well
        // as for what happens inside it.
        bool opened = false;
        // The runner is in force only until this method returns, and it captures local variables
        // by reference. Execute comes back after the script has run, so values the script stores
        // in the caller's variables can be read right after RunFind.
        TScopedFindDialogRunner runner([&](TvqFindDialog& dialog) {
            opened = true;
            script(dialog);
        });
        Frame->acFind->Execute();
        return opened;
    }
    // Types `text` into the open dialog, chooses `scope` and presses the find button.
    static void FindWith(TvqFindDialog& dialog, const QString& text, const QString& scope = FindScopeAll)
    {
        dialog.FindEdit()->setText(text);
        // Set after the text on purpose: a scope the dialog does not offer falls back to the first
        // one and clears the edit box, so a wrong scope leads to a search for blank text and not
        // to a match in some other column.
        dialog.SetScopeValue(scope);
        QTest::mouseClick(dialog.FindButton(), Qt::LeftButton);
    }
    // A scope is named by the column's index written as text. The index depends on which extra
    // columns the frame shows: vc_name is "1" in a plain list but "3" with multi-select and verify
    // switched on. So look it up after the columns are set up and do not write the number out.
    QString ScopeOfField(const QString& field) const { return QString::number(Column(field)->Index()); }
};

// ---- The dialog ----

TEST(FindDialog, shouldSizeItsControlsFromTheFontUnitsInTheTabOrderOfTheLayout)
{
    TvqFindDialog dialog;
    QDialog* form = dialog.Form();
    const QFontMetrics metrics(form->font());
    // The mean width of the 52 letters, cut to a whole pixel by the integer division. The expected
    // positions are built on this cut value, so a fractional mean would shift them.
    const int w = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int h = metrics.height();
    // Layout numbers are quarters of the letter width across and eighths of the font height down,
    // rounded to the nearest pixel with halves away from zero. With w = 7, hx(63) is 110.25 and
    // gives 110; with h = 15, vy(12) is 22.5 and gives 23.
    const auto hx = [w](int x) { return static_cast<int>(std::lround(x * w / 4.0)); };
    const auto vy = [h](int y) { return static_cast<int>(std::lround(y * h / 8.0)); };
    EXPECT_EQ(TvqFindDialog::HorizontalUnit(form->font()), w);
    EXPECT_EQ(TvqFindDialog::VerticalUnit(form->font()), h);

    EXPECT_EQ(form->windowTitle(), QStringLiteral("查找"));
    QLineEdit* edit = dialog.FindEdit();
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(hx(48), vy(12) - 4));
    EXPECT_EQ(edit->width(), hx(124));
    EXPECT_EQ(edit->maxLength(), 255);
    TvqComboBoxValue* scope = dialog.ScopeCombo();
    // From here down, positions hang on the real height of the control above plus fixed pixel gaps
    // (12, 15 and 13), because the heights of the edit and combo boxes are not given in font
    // units.
    EXPECT_EQ(scope->geometry().topLeft(), QPoint(hx(48), edit->y() + edit->height() + 12));
    EXPECT_EQ(scope->width(), hx(124));
    EXPECT_EQ(scope->maxVisibleItems(), 24);
    EXPECT_FALSE(scope->isEditable());
    QPushButton* find = dialog.FindButton();
    QPushButton* cancel = dialog.CancelButton();
    // The two buttons are 50 units wide and 4 units apart: find covers 63 to 113 and cancel starts
    // at 117. With w = 8 that is 126 to 226 pixels, then 234.
    EXPECT_EQ(find->geometry(), QRect(hx(63), scope->y() + scope->height() + 15, hx(50), vy(14)));
    EXPECT_EQ(cancel->geometry(), QRect(hx(117), find->y(), hx(50), vy(14)));
    EXPECT_EQ(find->text(), QStringLiteral("查找"));
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_TRUE(find->isDefault());
    EXPECT_EQ(form->size(), QSize(hx(180), cancel->y() + cancel->height() + 13));

    QStringList labels;
    for (QLabel* label : form->findChildren<QLabel*>())
        labels << label->text() + "@" + QString::number(label->x());
    // Sorting makes the comparison independent of the order in which the labels were created.
    labels.sort();
    // A single arg call fills both %1 marks, so both labels must start at the same x.
    EXPECT_EQ(labels.join(','), QStringLiteral("查找内容@%1,查找范围@%1").arg(hx(8)));

    // Tab walks the controls that take the focus by Tab, in this order.
    const auto nextByTab = [form](QWidget* from) {
        // Qt's focus chain is a ring, so the walk ends when it is back at its start. It also holds
        // labels and the inner widgets of controls; the focus policy test drops the former and the
        // parent test the latter. isVisibleTo is used because the form itself has not been shown
        // here.
        for (QWidget* w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(form) && w->parent() == form)
                return w;
        return from;
    };
    EXPECT_EQ(nextByTab(edit), scope);
    EXPECT_EQ(nextByTab(scope), find);
    EXPECT_EQ(nextByTab(find), cancel);
    EXPECT_EQ(nextByTab(cancel), edit);
}

TEST(FindDialog, shouldTrimTheFindTextAndFallBackToTheFirstScope)
{
    TvqFindDialog dialog;
    dialog.AddScope("1", "名称");
    dialog.AddScope("2", "金额");
    dialog.SetFindText("  abc \t");
    // Only the answer is trimmed. The edit box keeps what was typed, as the check after the scope
    // change shows.
    EXPECT_EQ(dialog.FindText(), "abc");
    dialog.SetScopeValue("2");
    EXPECT_EQ(dialog.ScopeValue(), "2");
    EXPECT_EQ(dialog.FindEdit()->text(), "  abc \t");
    // "7" is not among the scopes, so the first one is chosen and the text is cleared with it. A
    // remembered text is dropped this way when its column is gone.
    dialog.SetScopeValue("7");
    EXPECT_EQ(dialog.ScopeValue(), "1");
    EXPECT_EQ(dialog.FindEdit()->text(), "");
}

TEST(FindDialog, shouldFireOnFindWithoutClosingAndCloseOnCancel)
{
    TvqFindDialog dialog;
    int finds = 0;
    dialog.SetOnFind(TNotifyEvent([&](QObject* sender) {
        // The sender is the dialog object, not the button that was pressed.
        EXPECT_EQ(sender, &dialog);
        ++finds;
    }));
    bool closedByCancel = false;
    TScopedFindDialogRunner runner([&](TvqFindDialog& d) {
        QTest::mouseClick(d.FindButton(), Qt::LeftButton);
        // Has to be checked between the two clicks, since the second one hides the form.
        EXPECT_TRUE(d.Form()->isVisible());
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        closedByCancel = !d.Form()->isVisible() && d.Form()->result() == QDialog::Rejected;
    });
    dialog.Execute();
    EXPECT_EQ(finds, 1);
    EXPECT_TRUE(closedByCancel);
}

TEST_F(FindFixture, shouldOpenWithTheEditBoxFocusedAndItsTextSelected)
{
    Load(3);
    // A first search is needed to have a remembered text; without one the edit box would open
    // empty and there would be nothing to select.
    RunFind([](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("名称2")); });
    EXPECT_TRUE(RunFind([](TvqFindDialog& dialog) {
        // Asks the form for its focus widget instead of asking the edit box for hasFocus, which
        // would also depend on the window being active.
        EXPECT_EQ(dialog.Form()->focusWidget(), dialog.FindEdit());
        EXPECT_EQ(dialog.FindEdit()->selectedText(), QStringLiteral("名称2"));
        QImage image(dialog.Form()->size(), QImage::Format_ARGB32);
        dialog.Form()->render(&image);
        SaveRenderForReview(image, "find.png");
    }));
}

// ---- Scopes ----

TEST_F(FindFixture, shouldOfferAllFirstAndTheSearchableColumns)
{
    Load(3);
    Frame->SetMultiSelect(true);
    Frame->SetVerifyEnabled(true);
    // A hidden column is not offered, which leaves a gap in the scope values: the amount would
    // have been "4".
    Column("n_je")->SetVisible(false);
    QString captions;
    QString values;
    EXPECT_TRUE(RunFind([&](TvqFindDialog& dialog) {
        captions = dialog.ScopeCombo()->Captions().join(',');
        values = dialog.ScopeCombo()->Values().join(',');
        EXPECT_EQ(dialog.ScopeValue(), FindScopeAll);
    }));
    EXPECT_EQ(captions, QStringLiteral("<全部>,编号,名称,修改人,复核人"));
    // Values run parallel to the captions. Indexes 0 and 1 belong to columns that multi-select and
    // verify put in front and that cannot be searched, so the first real column is "2".
    EXPECT_EQ(values, QStringLiteral("All,2,3,5,6"));
}

TEST_F(FindFixture, shouldOfferASingleSearchableColumnWithoutAll)
{
    Load(3);
    Column("l_id")->SetVisible(false);
    Column("n_je")->SetVisible(false);
    QString values;
    RunFind([&](TvqFindDialog& dialog) { values = dialog.ScopeCombo()->Values().join(','); });
    // With one column left, "All" would mean the same as that column, so its index is the only
    // scope.
    EXPECT_EQ(values, "1");
}

TEST_F(FindFixture, shouldStartWithTheRememberedTextAndScope)
{
    Load(5);
    // The blanks around the text are there to show that the trimmed form is remembered, not the
    // typed one.
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, " 名称3 ", ScopeOfField("vc_name")); });
    QString text;
    QString scope;
    RunFind([&](TvqFindDialog& dialog) {
        text = dialog.FindEdit()->text();
        scope = dialog.ScopeValue();
    });
    EXPECT_EQ(text, QStringLiteral("名称3"));
    EXPECT_EQ(scope, ScopeOfField("vc_name"));
}

TEST_F(FindFixture, shouldDropTheRememberedTextWhenItsColumnIsNoLongerOffered)
{
    Load(5);
    // No amount contains this text, so nothing is found, yet text and scope are still remembered
    // when the button is pressed.
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, "名称3", ScopeOfField("n_je")); });
    Column("n_je")->SetVisible(false);
    QString text;
    QString scope;
    RunFind([&](TvqFindDialog& dialog) {
        text = dialog.FindEdit()->text();
        scope = dialog.ScopeValue();
    });
    EXPECT_EQ(text, "");
    // Two columns are still visible, so "All" is the first scope and therefore the one fallen back
    // to.
    EXPECT_EQ(scope, FindScopeAll);
}

// ---- Matching ----

struct SearchCase {
    const char* name;
    const char* text;
    const char* field;   // "" for all columns
    // The search looks at the records after this one first, then wraps to the top.
    int startId;
    int foundId;         // the current record afterwards
};

class Search : public FindFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, shouldMoveToTheNextMatchingRecord)
{
    Load(5);
    Frame->SetVerifyEnabled(true);   // shows status words 新增/修改/删除 through a value list
    // Renaming ids 4 and 5 does two jobs: the names differ only in case, and "名称" is left in ids 1
    // to 3 only, so a search from 3 has to pass 4 and 5 and wrap to 1.
    SetServerRows([] {
        std::vector<TestRow> rows = MakeRows(5);
        rows[3].Name = "abc";   // id 4
        rows[4].Name = "ABC";   // id 5
        return rows;
    }());
    // The changed server rows reach the list only through a refresh, and the start record has to
    // be chosen after it.
    Frame->RefreshFrame();
    GoTo(GetParam().startId);
    RunFind([&](TvqFindDialog& dialog) {
        const QString field = GetParam().field;
        FindWith(dialog, QString::fromUtf8(GetParam().text), field.isEmpty() ? FindScopeAll : ScopeOfField(field));
    });
    EXPECT_EQ(CurrentId(), GetParam().foundId);
    // Must hold for every outcome, a blank text and no match included; a data set left with its
    // controls disabled would no longer update the grid.
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

// A cell matches when its text contains the find text, with case respected. A number counts with
// both its texts: the amount of record 1 is found by "1,234" as shown and by "1234.5" as the plain
// value. Where foundId equals startId, nothing else matched and the current record must not move.
// The status words stay unfound even with all columns chosen, although the list shows them.
INSTANTIATE_TEST_SUITE_P(
    Find, Search,
    ::testing::Values(SearchCase{"nextAfterTheCurrent", "名称", "", 1, 2},
                      SearchCase{"wrapsPastTheEnd", "名称", "", 3, 1},
                      SearchCase{"displayTextOfANumber", "1,234", "n_je", 3, 1},
                      SearchCase{"plainValueOfANumber", "1234.5", "n_je", 3, 1},
                      SearchCase{"plainValueOfAWholeNumber", "2469", "n_je", 1, 2},
                      SearchCase{"caseSensitive", "abc", "vc_name", 5, 4},
                      SearchCase{"upperCaseDoesNotFindLowerCase", "ABC", "vc_name", 5, 5},
                      SearchCase{"onlyTheCurrentMatches", "名称2", "vc_name", 2, 2},
                      SearchCase{"noMatchStays", "nothing", "", 3, 3},
                      SearchCase{"blankTextDoesNothing", "   ", "", 3, 3},
                      SearchCase{"oneColumnOnly", "1", "vc_name", 1, 1},
                      SearchCase{"allColumnsIncludeTheAmount", "2,469", "", 1, 2},
                      SearchCase{"statusWordsAreNotSearched", "新增", "", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindFixture, shouldFindByTheShownWordsOfAValueList)
{
    Load(4);
    TColumnEh* state = Frame->ColumnByFieldName("VC_MAKER", true);
    // Keys and words pair up by position: u0 shows 未完成 and u1 shows 已完成. Part of a word is enough
    // to match.
    state->SetKeyList({"u0", "u1"});
    state->SetPickList({QStringLiteral("未完成"), QStringLiteral("已完成")});
    GoTo(1);   // u1
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("未完"), ScopeOfField("VC_MAKER")); });
    EXPECT_EQ(CurrentId(), 2);
    // Record 1 holds u1, so staying on 2 proves that the code behind the word was not compared.
    // Number columns differ: they are also found by their plain value.
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, "u1", ScopeOfField("VC_MAKER")); });
    EXPECT_EQ(CurrentId(), 2) << "the stored codes are not searched";
}

TEST_F(FindFixture, shouldSearchTheTextsInTheOrderAndFilterTheListShows)
{
    Load(6);
    DataSet.SetFilter("l_id <> 3");
    DataSet.SetSort("l_id DESC");   // the list shows 6, 5, 4, 2, 1
    GoTo(6);
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("名称2"), ScopeOfField("vc_name")); });
    // Going down the shown order from 6, the search passes 5 and 4 before it reaches 2.
    EXPECT_EQ(CurrentId(), 2);
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("名称3"), ScopeOfField("vc_name")); });
    EXPECT_EQ(CurrentId(), 2) << "a record the filter hides is not searched";
}

// The maker column lists the empty text as 无; an empty cell (Null) shows nothing, not 无.
TEST_F(FindFixture, shouldFindAnEmptyTextByTheWordOfItsKeyButNeverANullOne)
{
    Frame->SetOnRefresh(TRefreshEvent([&](TDataSet*& D) {
        RecordsetBuilder builder;
        builder.AddField("l_id", adInteger);
        builder.AddField("VC_MAKER", adVarWChar);
        for (const auto& [id, maker] : {std::pair{1, Variant("u1")}, std::pair{2, Variant::Null()},
                                        std::pair{3, Variant(QString(""))}, std::pair{4, Variant::Null()}})
            builder.AppendRow({Variant(id), maker});
        DataSet.SetRecordset(builder.Finish());
        D = &DataSet;
    }));
    // The row count does not matter here: the handler above supplies its own four rows on refresh.
    Load(0);
    TColumnEh* maker = Frame->ColumnByFieldName("VC_MAKER", true);
    maker->SetKeyList({"", "u1"});
    maker->SetPickList({QStringLiteral("无"), QStringLiteral("有")});
    GoTo(1);
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("无"), ScopeOfField("VC_MAKER")); });
    EXPECT_EQ(CurrentId(), 3);
    // This second search starts on record 3 and meets record 4, which is Null. If Null counted as
    // the empty text, it would stop there instead of coming back to 3.
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("无"), ScopeOfField("VC_MAKER")); });
    EXPECT_EQ(CurrentId(), 3);
    Frame->SetOnRefresh({});
    Frame->dsData->SetDataSet(nullptr);
}

struct NumberWordCase {
    const char* name;
    const char* text;
    int startId;
    int foundId;
};

class NumberWithWords : public FindFixture, public ::testing::WithParamInterface<NumberWordCase> {};

// The id column shows the words 一 and 二 for the ids 1 and 2; every id is also found by its
// plain value.
TEST_P(NumberWithWords, shouldFindANumberByItsWordOrItsPlainValue)
{
    Load(4);
    TColumnEh* ids = Column("l_id");
    // Only ids 1 and 2 have words; 3 and 4 have no key in the list and show their number.
    ids->SetKeyList({"1", "2"});
    ids->SetPickList({QStringLiteral("一"), QStringLiteral("二")});
    GoTo(GetParam().startId);
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QString::fromUtf8(GetParam().text), ScopeOfField("l_id")); });
    EXPECT_EQ(CurrentId(), GetParam().foundId);
}

// "1" is found from record 3 by passing 4 and wrapping to 1, though that cell shows 一. "三" is no
// listed word, so id 3 does not match it and the current record stays.
INSTANTIATE_TEST_SUITE_P(Find, NumberWithWords,
                         ::testing::Values(NumberWordCase{"byItsWord", "二", 1, 2},
                                           NumberWordCase{"unlistedByItsText", "3", 1, 3},
                                           NumberWordCase{"listedByItsPlainValue", "1", 3, 1},
                                           NumberWordCase{"wordOfNoValue", "三", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateFindCase {
    const char* name;
    const char* format;   // the date column's display format ("" for none)
    const char* text;
    int foundId;          // from record 1
};

class DateFind : public FindFixture, public ::testing::WithParamInterface<DateFindCase> {};

// A date column is found by the text its display format writes, literal text included, and a
// find text no such text can hold finds nothing.
TEST_P(DateFind, shouldFindADateByTheTextItShows)
{
    const DateFindCase& c = GetParam();
    // Local to the test, so it is destroyed before the fixture is torn down; the last two lines of
    // the test detach it from the frame for that reason.
    TADODataSet dates;
    Frame->SetOnRefresh(TRefreshEvent([&](TDataSet*& D) {
        RecordsetBuilder builder;
        builder.AddField("l_id", adInteger);
        builder.AddField("d_qhrq", adDate);
        builder.AppendRow({Variant(1), Variant::FromDateTime(43800)});   // 2019-12-01
        builder.AppendRow({Variant(2), Variant::FromDateTime(43830)});   // 2019-12-31
        // The whole part of the value counts days and the fraction is the time of day, so .5 is
        // noon. This is the only row with a time, which makes "12:00:00" match record 3 alone.
        builder.AppendRow({Variant(3), Variant::FromDateTime(43862.5)}); // 2020-02-01 12:00
        dates.SetRecordset(builder.Finish());
        // The fields come with the recordset, so the format can be set only after it, and again on
        // each refresh.
        if (TField* day = dates.FindField("d_qhrq"))
            day->SetDisplayFormat(QString::fromUtf8(c.format));
        D = &dates;
    }));
    Load(0);
    Frame->ColumnByFieldName("d_qhrq", true);
    GoTo(1);
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QString::fromUtf8(c.text), ScopeOfField("d_qhrq")); });
    EXPECT_EQ(CurrentId(), c.foundId);
    // The handler captures the local data set by reference. Removing it first means no later
    // refresh can hand that data set back to the frame once the data source has let go of it.
    Frame->SetOnRefresh({});
    Frame->dsData->SetDataSet(nullptr);
}

// With yyyy"年度"mm record 3 shows 2020年度02, so "年度02" matches across the quoted literal and the
// month. With yyyy年m月d日 it shows 2020年2月1日, so "二月" is in no text and the search stays on record
// 1.
INSTANTIATE_TEST_SUITE_P(Find, DateFind,
                         ::testing::Values(DateFindCase{"defaultDisplay", "", "2019-12-31", 2},
                                           DateFindCase{"defaultDisplayWithTime", "", "12:00:00", 3},
                                           DateFindCase{"literalTextOfTheFormat", "yyyy年m月d日", "12月31", 2},
                                           DateFindCase{"quotedLiteral", "yyyy\"年度\"mm", "年度02", 3},
                                           DateFindCase{"monthNames", "d mmmm yyyy", "February", 3},
                                           DateFindCase{"textNoDateHolds", "yyyy年m月d日", "二月", 1},
                                           DateFindCase{"defaultHoldsNoChineseText", "", "年", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindFixture, shouldFindTheNextMatchOnEachPress)
{
    Load(6);
    QList<int> found;
    RunFind([&](TvqFindDialog& dialog) {
        dialog.FindEdit()->setText(QStringLiteral("名称"));
        // Seven presses on six matching records: each starts from the record the last one found,
        // so the sixth wraps to 1 and the seventh reaches 2 again. The dialog stays open
        // throughout.
        for (int i = 0; i < 7; ++i) {
            QTest::mouseClick(dialog.FindButton(), Qt::LeftButton);
            found << CurrentId();
        }
    });
    EXPECT_EQ(found, (QList<int>{2, 3, 4, 5, 6, 1, 2}));
}

TEST_F(FindFixture, shouldFindNothingInAListOfOneRecord)
{
    Load(1);
    // The only record matches the text, but there is no other record to go to; the search has to
    // end here and not circle.
    RunFind([&](TvqFindDialog& dialog) { FindWith(dialog, QStringLiteral("名称1")); });
    EXPECT_EQ(CurrentId(), 1);
}

// ---- Enabling and empty lists ----

struct FindEnabledCase {
    const char* name;
    int rows;
    // The switch on the frame, as opposed to the state of the action that results from it.
    bool findEnabled;
    // True only when the switch is on and the list has records.
    bool enabled;
};

class FindEnabling : public FindFixture, public ::testing::WithParamInterface<FindEnabledCase> {};

TEST_P(FindEnabling, shouldEnableFindWithDataAndAHandler)
{
    Load(GetParam().rows);
    Frame->SetFindEnabled(GetParam().findEnabled);
    // Reports the switch alone: for an empty list it is still true while the action is disabled.
    EXPECT_EQ(Frame->FindEnabled(), GetParam().findEnabled);
    // The action works out its enabled state on Update, and the menu item follows it.
    Frame->acFind->Update();
    EXPECT_EQ(Frame->acFind->Enabled(), GetParam().enabled);
    EXPECT_EQ(Frame->NacFind->Enabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Find, FindEnabling,
                         ::testing::Values(FindEnabledCase{"withData", 3, true, true},
                                           FindEnabledCase{"switchedOff", 3, false, false},
                                           FindEnabledCase{"emptyList", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindFixture, shouldAnswerCtrlFAgainOnceSwitchedBackOn)
{
    Load(3);
    Frame->SetFindEnabled(false);
    int opened = 0;
    // Set up directly instead of through RunFind, because the key press has to start the action
    // itself and one runner has to count both presses.
    TScopedFindDialogRunner runner([&](TvqFindDialog&) { ++opened; });
    Frame->DBGridEh1->setFocus();
    QTest::keyClick(Frame->DBGridEh1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 0);
    Frame->SetFindEnabled(true);
    // No Update is called between switching on and the key press, so the shortcut must not depend
    // on an enabled state left over from before.
    QTest::keyClick(Frame->DBGridEh1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
}

TEST_F(FindFixture, shouldNotOpenOnAnEmptyOrClosedList)
{
    Load(0);
    EXPECT_FALSE(RunFind([](TvqFindDialog&) {}));
    Load(2);
    // Rows are loaded first so that the closed list is tested on its own and not as another empty
    // one.
    DataSet.Close();
    EXPECT_FALSE(RunFind([](TvqFindDialog&) {}));
}

TEST_F(FindFixture, shouldDoNothingWhenTheListWasEmptiedWhileTheDialogIsOpen)
{
    Load(3);
    RunFind([&](TvqFindDialog& dialog) {
        // Closed after the dialog has opened, so the check made on opening no longer helps; the
        // button press itself has to cope with a closed data set, without opening it again or
        // showing a message.
        DataSet.Close();
        FindWith(dialog, QStringLiteral("名称"));
    });
    EXPECT_FALSE(DataSet.Active());
    EXPECT_EQ(Boxes.Count(), 0);
}

// ---- Faults ----

// An ADO data set whose record numbers fail from a given record on, as a broken connection would.
class FailingDataSet : public TADODataSet {
public:
    int FailAt = 0;   // 0: never
    void SetRecNo(int recNo) override
    {
        // Throws only for the one record number equal to FailAt; other numbers go on to the base
        // class.
        if (FailAt > 0 && recNo == FailAt)
            throw EDatabaseError("connection lost");
        TADODataSet::SetRecNo(recNo);
    }
};

TEST_F(FindFixture, shouldReportAnErrorOfTheSearchAndKeepTheDialogOpen)
{
    FailingDataSet failing;
    Frame->SetOnRefresh(TRefreshEvent([&](TDataSet*& D) {
        // Empties the fixture's own data set so that the rows are held only by the failing one.
        DataSet.SetRecordset(nullptr);
        failing.SetRecordset(DataSetRowsFor(ServerRows));
        D = &failing;
    }));
    Load(4);
    // Set after loading so that the fault cannot strike during the load. The search goes past 2
    // and 3 and fails when it moves to its match.
    failing.FailAt = 4;   // the record found
    CapturedErrors errors;
    bool stillOpen = false;
    RunFind([&](TvqFindDialog& dialog) {
        FindWith(dialog, QStringLiteral("名称4"));
        // Read inside the script, because the dialog is no longer open once RunFind has returned.
        stillOpen = dialog.Form()->isVisible();
    });
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(stillOpen);
    // The exception leaves the search halfway, and the controls must be enabled again on that path
    // too.
    EXPECT_FALSE(failing.ControlsDisabled());
    // The data set is local here too, so handler and data source must let go of it before the test
    // ends.
    Frame->SetOnRefresh({});
    Frame->dsData->SetDataSet(nullptr);
}

} // namespace
