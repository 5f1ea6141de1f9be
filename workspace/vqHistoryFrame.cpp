/*
 * Lists an account set's trail by running the history method and putting the returned records into
 * one data set kept for the life of the list. The constructor sets up the columns and registers
 * LoadHistory as the refresh handler. Each load asks the owner for the request text, calls the
 * server, reports a failure in a message box, and then notifies the owner, who reads the stored
 * code and message.
 */
#include "vqHistoryFrame.h"

#include "BusinessMethod.h"
#include "ListColumns.h"
#include "ServerCallWait.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TMenuItem.h"
#include "vqMsgBox.h"

#include <QStringList>

namespace {

constexpr int MB_ERROR_OK = 0x10;
constexpr int MB_EXCLAMATION_OK = 0x30;

// Where a column's key and pick lists come from.
enum class ValueLists { None, Steps, Flags };

// The columns in display order.
const TListColumnDef<ValueLists> kColumns[] = {
    {"l_id", u"width=60;title=序号;align=right", ValueLists::None},
    {"d_czsj", u"width=130;title=操作时间;align=left", ValueLists::None},
    {"l_user", u"width=60;title=用户编号;align=right", ValueLists::None},
    {"vc_user", u"width=80;title=用户名称;align=left", ValueLists::None},
    {"vc_method", u"width=130;title=操作步骤;align=left", ValueLists::Steps},
    {"d_qhrq", u"width=80;title=切换日期;align=center", ValueLists::None},
    {"l_code", u"width=60;title=应答代码;align=right", ValueLists::None},
    {"vc_message", u"width=220;title=应答信息;align=left", ValueLists::None},
    {"l_before", u"width=200;title=操作前;align=left", ValueLists::Flags},
    {"l_after", u"width=200;title=操作后;align=left", ValueLists::Flags},
};

// Counts from the left of kColumns, so l_id and d_czsj are the frozen ones; reordering the table
// changes which columns these are.
constexpr int kFrozenColumns = 2;

// The switch steps by their business methods.
const std::pair<const char*, const char16_t*> kSteps[] = {
    {"LCCP_DRZWWC_JY", u"当日账务完成（校验）"}, {"LCCP_DRZWWC_ZX", u"当日账务完成（执行）"},
    {"LCCP_QRQH_JY", u"确认切换（校验）"},       {"LCCP_QRQH_ZX", u"确认切换（执行）"},
    {"LCCP_CXQH_JY", u"撤销切换（校验）"},       {"LCCP_CXQH_ZX", u"撤销切换（执行）"},
};

// The switch record's flags, one bit each as the server counts them.
const char16_t* const kFlagNames[] = {u"账务完成", u"凭证完成", u"切换完成", u"撤销完成"};
// Lies outside the 0 to 15 that four flag bits can form, so it never collides with a real
// combination.
constexpr int kFlagsUnreadable = -1;

// Lists a caption for each combination, so that a column can show the number as text. For example,
// 5 has bits 0 and 2 set and gives "账务完成、切换完成"; 0 has none and gives "均未完成".
void FlagTexts(QStringList& codes, QStringList& captions)
{
    for (int bits = 0; bits < 16; ++bits) {
        QStringList set;
        for (int bit = 0; bit < 4; ++bit)
            if (bits & (1 << bit))
                set.append(QString::fromUtf16(kFlagNames[bit]));
        codes.append(QString::number(bits));
        captions.append(set.isEmpty() ? QStringLiteral("均未完成") : set.join(u'、'));
    }
    codes.append(QString::number(kFlagsUnreadable));
    captions.append(QStringLiteral("（无法读取）"));
}

// Codes and captions are appended in pairs, because a code and its caption are matched by
// position. False leaves the column without lists.
bool FillValueLists(ValueLists values, QStringList& codes, QStringList& captions)
{
    switch (values) {
    case ValueLists::None:
        return false;
    case ValueLists::Steps:
        for (const auto& [method, caption] : kSteps) {
            codes.append(QString::fromLatin1(method));
            captions.append(QString::fromUtf16(caption));
        }
        return true;
    case ValueLists::Flags:
        FlagTexts(codes, captions);
        return true;
    }
    return false;
}

const QString& NewestFirst()
{
    static const QString sort = QStringLiteral("l_id DESC");
    return sort;
}

} // namespace

TvqHistoryFrame::TvqHistoryFrame(QWidget* AOwner) : TBaseListFrame(AOwner)
{
    setObjectName(QStringLiteral("vqHistoryFrame"));
    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    // The trail is read, never changed.
    NacAdd->SetVisible(false);
    NacEdit->SetVisible(false);
    NacDel->SetVisible(false);

    SetLookField(QStringLiteral("l_id"));
    SetOnRefresh(TRefreshEvent(this, &TvqHistoryFrame::LoadHistory));
    BuildColumns();
    DBGridEh1->SetFrozenCols(kFrozenColumns);
    SetSortEnabled(true);
    KeepColumnWidths(HistoryWidthsSection);
}

void TvqHistoryFrame::BuildColumns()
{
    // The columns must exist before the sort marker is set: the lookup after this does not ask for
    // a missing column to be made, and its result is used unchecked.
    AddListColumns(this, kColumns, FillValueLists);
    // Newest first until the user sorts otherwise.
    ColumnByFieldName(QStringLiteral("l_id"), false)->Title()->SetSortMarker(smDownEh);
}

// When the request text is refused, it returns with ADataSet, the last code and the last message
// untouched, and without calling FOnLoaded.
void TvqHistoryFrame::LoadHistory(TDataSet*& ADataSet)
{
    QString Params;
    if (!FOnGetParams(Params))
        return;

    std::shared_ptr<Recordset> records;
    QString reason;
    {
        // The inner block ends the busy caption as soon as the call returns, before a message box
        // can open.
        const TBusyStepCaption step(QStringLiteral("读取操作记录"));
        FLastCode = BussinessMethodRecordSet(HistoryMethod, Params, records, reason, FLastMessage);
    }
    // Tested ahead of the general negative check, so that a missing method gets its own milder
    // message.
    if (FLastCode == BusinessUnknownMethod) {
        vqMsgBox(HistoryNotOfferedHint, HistoryErrorCaption, MB_EXCLAMATION_OK);
    } else if (FLastCode < 0) {
        vqMsgBox(FLastMessage, HistoryErrorCaption, MB_ERROR_OK);
    } else if (records) {
        // Taken before the new records go in, so it tells whether an earlier load or the user had
        // already set a sort.
        const bool sorted = !ADODataSet1->Sort().isEmpty();
        ADODataSet1->SetRecordset(std::move(records));
        // The list frame brings back a sort the user chose; the first load comes newest first.
        if (!sorted) {
            ADODataSet1->SetSort(NewestFirst());
            ADODataSet1->First();
        }
    } else {
        // The code was not negative but no records came, so it is replaced; otherwise LastCode
        // would report success for a load that brought nothing.
        FLastCode = BusinessCallFailed;
        FLastMessage = QStringLiteral("操作记录无法读取：%1").arg(reason);
        vqMsgBox(FLastMessage, HistoryErrorCaption, MB_ERROR_OK);
    }
    // Reached after failures too; the data set then still holds the rows of the last successful
    // load.
    ADataSet = ADODataSet1;
    // Comes last because the handler reads LastCode and LastMessage, which must be final by then.
    FOnLoaded(this);
}
