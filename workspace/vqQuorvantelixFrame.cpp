#include "vqQuorvantelixFrame.h"

#include "BusinessMethod.h"
#include "ClientAlign.h"
#include "ListColumns.h"
#include "ServerCallWait.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TMenuItem.h"
#include "vqMsgBox.h"
#include "vqPubUtils.h"

#include <QStringList>

namespace {

constexpr int MB_ERROR_OK = 0x10;

// Where a column's key and pick lists come from.
enum class ValueLists { None, Flags, AccountSets, Users };

// The columns in display order.
const TListColumnDef<ValueLists> kColumns[] = {
    {"l_ztbh", u"width=200;title=账套;align=left", ValueLists::AccountSets},
    {"d_qhrq", u"width=80;title=切换日期;align=center", ValueLists::None},
    {"l_drzwwc", u"width=100;title=当日财务完成;align=center", ValueLists::Flags},
    {"l_lccpqhpzwc", u"width=150;title=理财产品切换凭证是否做完;align=center", ValueLists::Flags},
    {"l_qhwc", u"width=80;title=切换完成;align=center", ValueLists::Flags},
    {"l_cxwc", u"width=80;title=撤销完成;align=center", ValueLists::Flags},
    {"VC_MAKER", u"Width=60;Title=修改人", ValueLists::Users},
    {"d_sjc", u"width=120;title=修改时间;align=left", ValueLists::None},
};

constexpr int kFrozenColumns = 2;

bool FillValueLists(ValueLists values, QStringList& codes, QStringList& captions)
{
    switch (values) {
    case ValueLists::None:
        return false;
    case ValueLists::Flags:
        codes = QStringLiteral("0,1").split(u',');
        captions = QStringLiteral("未完成,已完成").split(u',');
        return true;
    case ValueLists::AccountSets:
        FillDictionary(QStringLiteral("用户账套"), &codes, &captions, true);
        return true;
    case ValueLists::Users:
        FillDictionary(QStringLiteral("用户列表"), &codes, &captions);
        return true;
    }
    return false;
}

} // namespace

TvqQuorvantelixFrame::TvqQuorvantelixFrame(QWidget* AOwner) : TBaseListFrame(AOwner)
{
    setObjectName(QStringLiteral("vqQuorvantelixFrame"));
    BuildResourceOverrides();

    SetLookField(QStringLiteral("l_id"));
    SetOnRefresh(TRefreshEvent(this, &TvqQuorvantelixFrame::LoadSwitchRecords));
    BuildColumns();
    DBGridEh1->SetFrozenCols(kFrozenColumns);
    // The widths the user arranges come back at the next start; SelectOption keeps its own
    // section.
    KeepColumnWidths(SwitchListWidthsSection);
}

// What this list's form resource adds to and changes in the inherited one: its own data set,
// and no record actions that would change records in the menu.
void TvqQuorvantelixFrame::BuildResourceOverrides()
{
    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    NacAdd->SetVisible(false);
    NacEdit->SetVisible(false);
    NacDel->SetVisible(false);
}

void TvqQuorvantelixFrame::BuildColumns()
{
    AddListColumns(this, kColumns, FillValueLists);
}

void TvqQuorvantelixFrame::LoadSwitchRecords(TDataSet*& ADataSet)
{
    QString Params;
    if (!FOnGetParams(Params))
        return;

    std::shared_ptr<Recordset> records;
    QString reason;
    QString message;
    int code = 0;
    {
        // A long load is shown under a name the user knows. The records are read while the
        // answer arrives, and the old ones stay bound until the new ones are there, so that a
        // large list is held twice at most, never beside its whole text.
        const TBusyStepCaption step(QStringLiteral("读取切换记录"));
        code = BussinessMethodRecordSet(SwitchListMethod, Params, records, reason, message);
    }
    if (code < 0) {
        vqMsgBox(message, SwitchListErrorCaption, MB_ERROR_OK);
    } else if (records) {
        // Binding the new records lets the old ones go.
        ADODataSet1->SetRecordset(std::move(records));
    } else {
        // An answer that is no record set leaves the records that are shown, as a failed
        // answer does, and says why.
        vqMsgBox(QStringLiteral("切换记录无法读取：%1").arg(reason), SwitchListErrorCaption, MB_ERROR_OK);
    }
    ADataSet = ADODataSet1;
}

TBaseListFrame* CreateQuorvantelixFrame(QWidget* Owner, int32_t Kind, const TGetParamsEvent& GetParams)
{
    auto* frame = new TvqQuorvantelixFrame(Owner);
    // Any number of these lists may belong to the same owner.
    frame->setObjectName(QString());
    frame->SetOnGetParams(GetParams);
    AlignClient(frame);
    return frame;
}
