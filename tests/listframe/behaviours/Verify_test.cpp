// Verify and undo modes: status columns, their value lists, frozen columns, action
// visibility, the order with multi-select, red text of changed records.
#include "ListFrameBehaviourTestSupport.h"

#include "LibProcAddress.h"
#include "SiblingLibrary.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"

#include <QFont>
#include <ostream>
#include <string>

namespace {

// The sibling library's dictionary fill of these tests: "用户列表" (named in GBK) holds users
// u0 and u1.
int32_t FillUsers(const char* name, QStringList* codes, QStringList* captions)
{
    // The name arrives as GBK bytes, so it is compared byte by byte. For any other dictionary both
    // lists stay as they are and the count is 0.
    if (QByteArray(name) != "\xd3\xc3\xbb\xa7\xc1\xd0\xb1\xed")
        return 0;
    // Either list may be null. When both are given they must be filled in the same order, because
    // a code and its caption are matched by position.
    if (codes)
        *codes << "u0" << "u1";
    if (captions)
        *captions << "张三" << "李四";
    return 2;
}

class VerifyMode : public ListFrameFixture {
protected:
    void SetUp() override
    {
        ListFrameFixture::SetUp();
        // Has to follow the base SetUp, which installs a resolver that finds nothing and would
        // overwrite this one.
        SetLibProcResolver([](const QString& lib, const QString& proc) -> QFunctionPointer {
            if (lib == QLatin1String(SiblingLibraryName) && proc == QLatin1String(FillDictionaryToItemsName))
                return reinterpret_cast<QFunctionPointer>(&FillUsers);
            return nullptr;
        });
    }
    void TearDown() override
    {
        SetLibProcResolver({});
        ListFrameFixture::TearDown();
    }
    // "verify,undo" — the visible ones of the three verify actions.
    QString VisibleActions() const
    {
        QStringList shown;
        if (Frame->acVerify->Visible())
            shown << "verify";
        if (Frame->acUndo->Visible())
            shown << "undo";
        if (Frame->acUnVerify->Visible())
            shown << "unverify";
        return shown.join(',');
    }
};

TEST_F(VerifyMode, shouldStartOffWithUndoAsItsMode)
{
    EXPECT_FALSE(Frame->VerifyEnabled());
    // The mode is already set while verify mode is off, so switching on without choosing modes
    // gives verify and undo.
    EXPECT_EQ(Frame->VerifyModes(), TVerifyModes{vmUndo});
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je");
    EXPECT_EQ(VisibleActions(), "");
}

TEST_F(VerifyMode, shouldAddTheStatusColumnsAndShowVerifyAndUndo)
{
    Load(3);
    Frame->SetVerifyEnabled(true);
    EXPECT_TRUE(Frame->VerifyEnabled());
    // The status column goes to the front and the two user columns to the end. VC_FHR gets its
    // column even though the record set of these tests has no such field.
    EXPECT_EQ(ColumnOrder(), "L_XGBZ,l_id,vc_name,n_je,VC_MAKER,VC_FHR");
    TColumnEh* status = Column("L_XGBZ");
    EXPECT_EQ(status->Title()->Caption(), QStringLiteral("状态"));
    EXPECT_EQ(status->Width(), 30);
    EXPECT_EQ(status->Alignment(), taLeftJustify);
    // Status 0 has no entry, so an unchanged record shows the bare number.
    EXPECT_EQ(status->KeyList().join(','), "1,2,3");
    EXPECT_EQ(status->PickList().join(','), QStringLiteral("新增,修改,删除"));
    EXPECT_EQ(Column("VC_MAKER")->Title()->Caption(), QStringLiteral("修改人"));
    EXPECT_EQ(Column("VC_FHR")->Title()->Caption(), QStringLiteral("复核人"));
    EXPECT_EQ(Column("VC_MAKER")->Width(), 60);
    EXPECT_EQ(Column("VC_FHR")->KeyList().join(','), "u0,u1");
    EXPECT_EQ(Column("VC_FHR")->PickList().join(','), QStringLiteral("张三,李四"));
    EXPECT_EQ(VisibleActions(), "verify,undo");
    // Switching on makes the actions visible but leaves them disabled; enabling them is up to the
    // owner.
    EXPECT_FALSE(Frame->acVerify->Enabled());
    EXPECT_FALSE(Frame->acUndo->Enabled());
}

TEST_F(VerifyMode, shouldShowStatusWordsAndUserNames)
{
    Load(4);
    Frame->SetVerifyEnabled(true);
    QStringList shown;
    for (int id = 1; id <= 4; ++id) {
        GoTo(id);
        shown << Column("L_XGBZ")->DisplayText() + "/" + Column("VC_MAKER")->DisplayText();
    }
    // Record i has status i % 4 and maker u(i % 2). Record 2 gives status 2 and u0, shown as
    // 修改/张三; record 4 gives status 0, which has no word and stays "0".
    EXPECT_EQ(shown.join(','), QStringLiteral("新增/李四,修改/张三,删除/李四,0/张三"));
}

TEST_F(VerifyMode, shouldLeaveTheUserListsEmptyWithoutTheDictionaryFill)
{
    // Takes away the dictionary from SetUp before verify mode is switched on, which must then work
    // with empty user lists.
    SetLibProcResolver([](const QString&, const QString&) -> QFunctionPointer { return nullptr; });
    Load(2);
    Frame->SetVerifyEnabled(true);
    EXPECT_TRUE(Column("VC_MAKER")->KeyList().isEmpty());
    EXPECT_TRUE(Column("VC_FHR")->PickList().isEmpty());
}

struct ModesCase {
    const char* name;
    TVerifyModes modes;
    const char* visible;
    // False for the empty set of modes: without any mode, verify mode cannot be on.
    bool enabled;
};

class VerifyModesTable : public VerifyMode, public ::testing::WithParamInterface<ModesCase> {};

TEST_P(VerifyModesTable, shouldShowTheActionsOfTheModes)
{
    Load(2);
    Frame->SetVerifyEnabled(true);
    Frame->SetVerifyModes(GetParam().modes);
    EXPECT_EQ(VisibleActions(), GetParam().visible);
    EXPECT_EQ(Frame->VerifyEnabled(), GetParam().enabled);
    // Column returns nullptr for a missing column, so this checks that the status column comes and
    // goes with the mode.
    EXPECT_EQ(Column("L_XGBZ") != nullptr, GetParam().enabled);
}

TEST_P(VerifyModesTable, shouldTakeTheModesChosenWhileOffWhenSwitchedOn)
{
    Load(2);
    // Modes chosen while off are remembered but show no action until verify mode goes on. With the
    // empty set, the later SetVerifyEnabled(true) has no effect.
    Frame->SetVerifyModes(GetParam().modes);
    EXPECT_EQ(VisibleActions(), "");
    Frame->SetVerifyEnabled(true);
    EXPECT_EQ(VisibleActions(), GetParam().visible);
    EXPECT_EQ(Frame->VerifyEnabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Verify, VerifyModesTable,
    ::testing::Values(ModesCase{"undoOnly", TVerifyModes{vmUndo}, "verify,undo", true},
                      ModesCase{"unVerifyOnly", TVerifyModes{vmUnVerify}, "verify,unverify", true},
                      ModesCase{"both", TVerifyModes{vmUndo, vmUnVerify}, "verify,undo,unverify", true},
                      ModesCase{"none", TVerifyModes{}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyMode, shouldSwitchOffAndDropTheColumnsWhenTheModesBecomeEmpty)
{
    Load(2);
    Frame->SetVerifyEnabled(true);
    // Emptying the modes is a second way to switch off, and it has to remove the three columns
    // just as SetVerifyEnabled(false) does.
    Frame->SetVerifyModes(TVerifyModes{});
    EXPECT_FALSE(Frame->VerifyEnabled());
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je");
    EXPECT_EQ(VisibleActions(), "");
}

struct FrozenCase {
    const char* name;
    int frozen;
    int frozenOn;
};

class VerifyFrozen : public VerifyMode, public ::testing::WithParamInterface<FrozenCase> {};

TEST_P(VerifyFrozen, shouldFreezeTheStatusColumnOnceAlongWithFrozenOnes)
{
    Load(2);
    Frame->DBGridEh1->SetFrozenCols(GetParam().frozen);
    Frame->SetVerifyEnabled(true);
    // The repeated call must not count the status column again: 2 frozen columns become 3, not 4,
    // and a single switch-off brings them back to 2.
    Frame->SetVerifyEnabled(true);
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), GetParam().frozenOn);
    Frame->SetVerifyEnabled(false);
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), GetParam().frozen);
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyFrozen,
                         ::testing::Values(FrozenCase{"twoFrozen", 2, 3}, FrozenCase{"noneFrozen", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    bool multiSelectFirst;
};

class VerifyWithMultiSelect : public VerifyMode, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(VerifyWithMultiSelect, shouldPutTheSelectionColumnFirstAndTheStatusColumnSecond)
{
    Load(3);
    if (GetParam().multiSelectFirst) {
        Frame->SetMultiSelect(true);
        Frame->SetVerifyEnabled(true);
    } else {
        Frame->SetVerifyEnabled(true);
        Frame->SetMultiSelect(true);
    }
    // Both orders must end the same. If each mode simply put its column at the front, the one
    // switched on last would come first.
    EXPECT_EQ(ColumnOrder(), "_Select,L_XGBZ,l_id,vc_name,n_je,VC_MAKER,VC_FHR");
    // With _Select gone the status column moves back to index 0, and the verify columns are
    // otherwise untouched.
    Frame->SetMultiSelect(false);
    EXPECT_EQ(ColumnOrder(), "L_XGBZ,l_id,vc_name,n_je,VC_MAKER,VC_FHR");
    Frame->SetVerifyEnabled(false);
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je");
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyWithMultiSelect,
                         ::testing::Values(OrderCase{"multiSelectBefore", true}, OrderCase{"multiSelectAfter", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyMode, shouldReapplyAnOwnersColumnInPlaceAndKeepItWhenOff)
{
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName("VC_MAKER", true), "width=80;title=经办");
    // This column marks a place: VC_MAKER has to stay in front of it, while the VC_FHR that verify
    // mode adds goes behind it.
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName("l_note", true), "width=50;title=备注");
    Load(2);
    Frame->SetVerifyEnabled(true);
    EXPECT_EQ(ColumnOrder(), "L_XGBZ,l_id,vc_name,n_je,VC_MAKER,l_note,VC_FHR");
    EXPECT_EQ(Column("VC_MAKER")->Title()->Caption(), QStringLiteral("修改人"));
    // Verify mode's width of 60 replaces the owner's 80 for as long as the mode is on.
    EXPECT_EQ(Column("VC_MAKER")->Width(), 60);
    Frame->SetVerifyEnabled(false);
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je,VC_MAKER,l_note") << "the owner's column stays";
    // A second round shows that the frame still knows VC_MAKER as the owner's column and does not
    // drop it as one of its own.
    Frame->SetVerifyEnabled(true);
    Frame->SetVerifyEnabled(false);
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je,VC_MAKER,l_note");
}

// A column as the list shows it, in one line: title, title alignment, width, cell alignment,
// word wrap, check boxes, fitting, position and value lists.
std::string LookOf(const TColumnEh* column)
{
    const auto name = [](TAlignment a) {
        return a == taLeftJustify ? QStringLiteral("left") : a == taRightJustify ? QStringLiteral("right")
                                                                                 : QStringLiteral("center");
    };
    // Each arg call fills the lowest place marker still open, so the calls must keep the order of
    // the numbers. The flags appear as 0 or 1.
    return QStringLiteral("%1 (%2)|width %3|%4|wrap %5|box %6|fit %7|at %8|%9=%10")
        .arg(column->Title()->Caption(), name(column->Title()->Alignment()))
        .arg(column->Width())
        .arg(name(column->Alignment()))
        .arg(column->WordWrap())
        .arg(column->Checkboxes())
        .arg(column->AutoFitColWidth())
        .arg(column->Index())
        .arg(column->KeyList().join(','), column->PickList().join(','))
        .toStdString();
}

struct OwnColumnCase {
    const char* name;
    const char* field;
    const char* spec;
    const char* keys;    // the owner's value lists, "" for none
    const char* picks;
    bool multiSelectMeanwhile;   // multi-select goes on in verify mode and off after it
    // GoogleTest calls this to name the case in its messages instead of dumping the bytes of the
    // struct.
    friend void PrintTo(const OwnColumnCase& c, std::ostream* os) { *os << c.name; }
};

class VerifyOwnColumns : public VerifyMode, public ::testing::WithParamInterface<OwnColumnCase> {};

TEST_P(VerifyOwnColumns, shouldGiveTheOwnersColumnBackAsTheOwnerMadeIt)
{
    // Given an owner's own column of a status field, with its own spec and value lists
    const OwnColumnCase& c = GetParam();
    TColumnEh* own = Frame->ColumnByFieldName(c.field, true);
    Frame->ApplyColumnSpec(own, c.spec);
    // An empty string means that the owner set no value lists, so the column keeps the ones it
    // has.
    if (*c.keys) {
        own->SetKeyList(QString(c.keys).split(','));
        own->SetPickList(QString(c.picks).split(','));
    }
    Load(3);
    // Taken after Load, so that whatever loading does to the column is part of what must come
    // back.
    const std::string ownLook = LookOf(own);
    const std::string ownOrder = ColumnOrder().toStdString();

    // The second round catches settings that are saved or given back wrongly after the first one,
    // such as verify mode's look being kept as the owner's.
    for (int round = 1; round <= 2; ++round) {
        // When verify mode comes and goes
        Frame->SetVerifyEnabled(true);
        // Compares the pointers: verify mode has to change the owner's column object, not put
        // another in its place.
        ASSERT_EQ(Column(c.field), own) << "verify mode uses the owner's column";
        EXPECT_NE(LookOf(own), ownLook) << "verify mode shows its own title and width";
        if (c.multiSelectMeanwhile)
            Frame->SetMultiSelect(true);
        // If multi-select went on meanwhile, _Select is still in front at this moment. The
        // column's place must be restored with that extra column there and still be right once it
        // is gone.
        Frame->SetVerifyEnabled(false);
        if (c.multiSelectMeanwhile)
            Frame->SetMultiSelect(false);

        // Then the column is the owner's again, in every setting and in its place
        ASSERT_EQ(Column(c.field), own);
        EXPECT_EQ(LookOf(own), ownLook) << "round " << round;
        EXPECT_EQ(ColumnOrder().toStdString(), ownOrder) << "round " << round;
    }
}

// The cases differ in what there is to give back: a fixed index with value lists, a column without
// lists, lists that verify mode replaces with its own, and a spec without a title.
INSTANTIATE_TEST_SUITE_P(
    Verify, VerifyOwnColumns,
    ::testing::Values(
        OwnColumnCase{"statusInTheMiddle", "L_XGBZ", "width=45;title=标志;align=center;wordwrap=true;autowidth=false;index=1",
                      "0,1", "否,是", false},
        OwnColumnCase{"statusFollowingItsField", "L_XGBZ", "width=40;title=标志", "", "", true},
        OwnColumnCase{"makerWithOwnLists", "VC_MAKER", "width=80;title=经办;align=center", "u0,u1", "甲,乙", false},
        OwnColumnCase{"verifierWithoutTitle", "VC_FHR", "width=90", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyMode, shouldKeepTheValueListsSingleWhenSwitchedOnAgain)
{
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName("VC_MAKER", true), "width=80");
    Load(2);
    Frame->SetVerifyEnabled(true);
    Frame->SetVerifyEnabled(false);
    // Applies the spec again between the two switches. The dictionary fill appends to the list it
    // is given, so a list that was not emptied first would end as "u0,u1,u0,u1".
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName("VC_MAKER", true), "width=80");
    Frame->SetVerifyEnabled(true);
    EXPECT_EQ(Column("VC_MAKER")->KeyList().join(','), "u0,u1");
}

// The font colour the frame's cell colouring gives record `id`.
QColor FontColorOf(TBaseListFrame* frame, TColumnEh* column)
{
    QFont font;
    QColor fontColor;
    QColor background;
    // Calls the handler directly. It gets no record, so it answers for the current one and the
    // caller must use GoTo first. A colour it leaves unset reads as "#000000".
    frame->DBGridEh1GetCellParams(frame->DBGridEh1, column, font, fontColor, background, 0);
    return fontColor;
}

TEST_F(VerifyMode, shouldDrawChangedRecordsInRed)
{
    Load(4);
    Frame->SetVerifyEnabled(true);
    QStringList colours;
    for (int id = 1; id <= 4; ++id) {
        GoTo(id);
        colours << FontColorOf(Frame, Column("vc_name")).name();
    }
    // Records 1 to 3 have status 1, 2 and 3; record 4 has status 0 and stays black.
    EXPECT_EQ(colours.join(','), "#ff0000,#ff0000,#ff0000,#000000");
    Frame->SetVerifyEnabled(false);
    GoTo(1);
    // Record 1 still has status 1, so the red depends on verify mode being on as well.
    EXPECT_EQ(FontColorOf(Frame, Column("vc_name")).name(), "#000000");
}

TEST_F(VerifyMode, shouldPlaceTheVerifyItemsAboveNewWithoutSeparator)
{
    Load(2);
    Frame->SetVerifyEnabled(true);
    QStringList shown;
    for (TMenuItem* item : Frame->PopupMenu1->Items()->ItemList())
        if (item->Visible())
            shown << item->objectName();
    // The list holds the visible items in menu order, so a visible separator between verify and
    // new would turn up here as an entry of its own.
    EXPECT_EQ(shown.mid(0, 3).join(','), "NacVerify,NacAdd,NacEdit");
}

TEST_F(VerifyMode, shouldRaiseTheVerifyEventsForTheTargetRecord)
{
    Load(3);
    Frame->SetVerifyEnabled(true);
    // Both modes are needed for undo and unverify to be offered together.
    Frame->SetVerifyModes(TVerifyModes{vmUndo, vmUnVerify});
    QStringList events;
    Frame->SetOnVerifyNode(TEditNodeEvent([&](const Variant& id) {
        events << "verify:" + id.ToString();
        return false;
    }));
    Frame->SetOnUndoNode(TEditNodeEvent([&](const Variant& id) {
        events << "undo:" + id.ToString();
        return false;
    }));
    Frame->SetOnUnVerifyNode(TEditNodeEvent([&](const Variant& id) {
        events << "unverify:" + id.ToString();
        return false;
    }));
    GoTo(2);
    // The owner enables the actions.
    for (TAction* action : {Frame->acVerify, Frame->acUndo, Frame->acUnVerify}) {
        // A disabled action must refuse and raise no event; the final list, with one entry for
        // each action, confirms it.
        EXPECT_FALSE(action->Execute());
        action->SetEnabled(true);
        EXPECT_TRUE(action->Execute());
    }
    EXPECT_EQ(events.join(','), "verify:2,undo:2,unverify:2");
}

} // namespace
