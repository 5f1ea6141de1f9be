// TBaseListFrame: a reusable frame that shows one record set in a read-only grid, with record
// actions, find, sorting, column visibility, multi-select and verify modes around it.
#pragma once

#include "Variant.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "GridTypes.h"
#include "TEvent.h"
#include "TFrame.h"

class QColor;
class QFont;
class QRect;
class Recordset;
class TAction;
class TActionList;
class TColumnEh;
class TDataSet;
class TDataSource;
class TDBGridEh;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TVariantList;
class TvqFindDialog;

namespace Ui {
class BaseListFrame;
}

// The list frame is a static library linked into the module library, whose only export is
// its entry: the marker adds no visibility.
#ifndef VQ_LISTFRAME_EXPORT
#define VQ_LISTFRAME_EXPORT
#endif

// The two optional verify-mode actions: undo a change (bit 0), cancel a verification (bit 1).
enum TVerifyMode : uint8_t { vmUndo = 0, vmUnVerify = 1 };

// A set of TVerifyMode, one byte wide (bit 0 vmUndo, bit 1 vmUnVerify).
class TVerifyModes {
public:
    constexpr TVerifyModes() = default;
    constexpr TVerifyModes(std::initializer_list<TVerifyMode> modes)
    {
        for (TVerifyMode m : modes)
            FBits = static_cast<uint8_t>(FBits | (1u << m));
    }
    static constexpr TVerifyModes FromBits(uint8_t bits)
    {
        TVerifyModes s;
        s.FBits = static_cast<uint8_t>(bits & 0x03);
        return s;
    }
    constexpr bool Contains(TVerifyMode mode) const { return (FBits >> mode) & 1u; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(TVerifyModes, TVerifyModes) = default;

private:
    uint8_t FBits = 0;
};

// The handler (re)opens its data and hands back the data set to show (may replace it).
using TRefreshEvent = TEvent<void(TDataSet*& ADataSet)>;
// Creates a record, may set NodeID to its key; true when the list must be refreshed.
using TAddNodeEvent = TEvent<bool(Variant& NodeID)>;
// Acts on one record; true when the list must be refreshed.
using TEditNodeEvent = TEvent<bool(const Variant& NodeID)>;
// Asked whether a record may be (or stay) selected; CanSelect arrives true.
using TCanSelectEvent = TEvent<void(const Variant& NodeID, bool& CanSelect)>;
// Held for the owner; the frame never calls it.
using TMultiSelectAction = TEvent<void(QObject* Sender, Variant& ASelects, const QString& act)>;
struct TColCellParamsEh;

// Reusable list frame (form resource object "BaseListFrame"). It never loads data itself: the
// owner hands it a data set through OnRefresh and hears of the user's record actions through
// events carrying the record's node ID (the value(s) of the look fields).
class VQ_LISTFRAME_EXPORT TBaseListFrame : public TFrame {
    Q_OBJECT
    Q_PROPERTY(QString ID READ ID WRITE SetID)
    Q_PROPERTY(bool SortEnabled READ SortEnabled WRITE SetSortEnabled)
    Q_PROPERTY(bool FindEnabled READ GetFindEnabled WRITE SetFindEnabled)
    Q_PROPERTY(bool ColVisibility READ ColVisibility WRITE SetColVisibility)
    Q_PROPERTY(bool MultiSelect READ GetMultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool MultiSelectEx READ MultiSelectEx WRITE SetMultiSelectEx)
    Q_PROPERTY(QString LookField READ LookField WRITE SetLookField)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled WRITE SetVerifyEnabled)

public:
    // Builds the frame from its form resource and sets its defaults.
    explicit TBaseListFrame(QWidget* AOwner = nullptr);
    // Frees the selection and the look-field list; never the bound data set.
    ~TBaseListFrame() override;

    // --- Virtual operations (mode setters and the reload) ---
    // Setter of MultiSelect: check-box selection of several records.
    virtual void SetMultiSelect(bool Value);
    // Setter of VerifyEnabled: verify mode with status columns.
    virtual void SetVerifyEnabled(bool Value);
    // Setter of VerifyModes: which of undo and unverify are offered.
    virtual void SetVerifyModes(TVerifyModes Value);
    // Reloads through OnRefresh and repositions on NodeID (Null: stay on the current record).
    virtual void RefreshList(Variant NodeID);
    // Z-order change; bringing to the front (true) takes the focus and the form's shortcuts.
    void SetZOrder(bool TopMost) override;

    // --- Node IDs ---
    // The node ID of the current record of the bound data set, or Null.
    void GetCurrentNodeID(Variant& NodeID);
    Variant GetCurrentNodeID()
    {
        Variant v;
        GetCurrentNodeID(v);
        return v;
    }
    // The node ID of the active record: from the data set's fields, or (ARecordset given) from
    // the record set's view at Position.
    void ReadNodeID(TDataSet* DataSet, const Recordset* ARecordset, int Position, Variant& NodeID);
    // Whether node IDs of DataSet must be read through its ADO recordset.
    bool CheckKeysFromRecordset(TDataSet* DataSet);

    // --- Columns ---
    // The grid column bound to FieldName (ignoring case); appended when missing and asked to.
    TColumnEh* ColumnByFieldName(const QString& FieldName, bool CreateIfMissing);
    // Applies a column spec ("key=value;key=value") to Column; never an error.
    void ApplyColumnSpec(TColumnEh* Column, const QString& Spec);

    // --- Kept column widths ---
    // From now on the columns' widths are kept in SECTION of the host's ini file (one key per
    // field name, at 96 pixels per inch): the widths stored there are applied now, the present
    // ones become the defaults, a width the user drags is stored at once, and the popup menu
    // offers NacDefaultWidths.
    void KeepColumnWidths(const QString& Section);
    // Puts every column back to its default width and stores those widths.
    void RestoreDefaultColumnWidths();
    QString ColumnWidthsSection() const { return FColumnWidthsSection; }

    // --- Sorting, column menu ---
    // Sorts the grid's ADO data set by one field and sets the title sort markers.
    void SortByField(TDBGridEh* Grid, const QString& FieldName);
    // Finds (and with Create, appends) a menu item by a "|"-separated path of captions and sets
    // its click handler (an empty handler clears it); nullptr when not found.
    TMenuItem* MenuItemByPath(TPopupMenu* Menu, const QString& Path, bool Create,
                              const TNotifyEvent& OnClick);

    // --- Record actions ---
    // Reloads the list (Null node ID); in multi-select mode selects the current record when the
    // reload left the selection empty.
    void RefreshFrame();
    // The search run by each press of the find dialog's find button.
    void DoFind(QObject* Dialog);
    // Drops selected node IDs whose records are gone or that OnCanSelect now refuses.
    void ValidateSelection();

    // --- Published properties ---
    QString ID() const { return FID; }
    void SetID(const QString& Value) { FID = Value; }
    bool SortEnabled() const { return FSortEnabled; }
    void SetSortEnabled(bool Value);
    bool GetFindEnabled() const;
    void SetFindEnabled(bool Value);
    bool FindEnabled() const { return GetFindEnabled(); }
    bool ColVisibility() const { return FColVisibility; }
    void SetColVisibility(bool Value);
    bool GetMultiSelect() const { return FSelection != nullptr; }
    bool MultiSelect() const { return GetMultiSelect(); }
    bool MultiSelectEx() const { return FMultiSelectEx; }
    void SetMultiSelectEx(bool Value) { FMultiSelectEx = Value; }
    QString LookField() const { return FLookField; }
    void SetLookField(const QString& Value);
    // The look-field names split from LookField.
    const QStringList& LookFields() const { return FLookFields; }
    // The look-field names as the key-field list of TDataSet::Locate ("a;b"): Locate
    // separates its fields by ";", while LookField keeps them separated by ",".
    QString LocateKeyFields() const { return FLookFields.join(u';'); }
    bool VerifyEnabled() const { return FVerifyEnabled; }
    TVerifyModes VerifyModes() const { return FVerifyModes; }
    // Node IDs of the selected records; nullptr while MultiSelect is off.
    TVariantList* Selection() const { return FSelection.get(); }

    const TCanSelectEvent& OnCanSelect() const { return FOnCanSelect; }
    void SetOnCanSelect(const TCanSelectEvent& Value) { FOnCanSelect = Value; }
    const TMultiSelectAction& MultiSelectAction() const { return FMultiSelectAction; }
    void SetMultiSelectAction(const TMultiSelectAction& Value) { FMultiSelectAction = Value; }
    const TRefreshEvent& OnRefresh() const { return FOnRefresh; }
    void SetOnRefresh(const TRefreshEvent& Value) { FOnRefresh = Value; }
    const TAddNodeEvent& OnAddNode() const { return FOnAddNode; }
    void SetOnAddNode(const TAddNodeEvent& Value) { FOnAddNode = Value; }
    const TEditNodeEvent& OnEditNode() const { return FOnEditNode; }
    void SetOnEditNode(const TEditNodeEvent& Value) { FOnEditNode = Value; }
    const TEditNodeEvent& OnDelNode() const { return FOnDelNode; }
    void SetOnDelNode(const TEditNodeEvent& Value) { FOnDelNode = Value; }
    const TEditNodeEvent& OnOpenNode() const { return FOnOpenNode; }
    // Stores the view handler; an assigned one shows the view action and makes it the default.
    void SetOnOpenNode(const TEditNodeEvent& Value);
    const TEditNodeEvent& OnVerifyNode() const { return FOnVerifyNode; }
    void SetOnVerifyNode(const TEditNodeEvent& Value) { FOnVerifyNode = Value; }
    const TEditNodeEvent& OnUndoNode() const { return FOnUndoNode; }
    void SetOnUndoNode(const TEditNodeEvent& Value) { FOnUndoNode = Value; }
    const TEditNodeEvent& OnUnVerifyNode() const { return FOnUnVerifyNode; }
    void SetOnUnVerifyNode(const TEditNodeEvent& Value) { FOnUnVerifyNode = Value; }

    // --- Components (owned by the frame, built from its form resource) ---
    TDBGridEh* DBGridEh1 = nullptr;
    TDataSource* dsData = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TImageList* ImageList = nullptr;
    TAction* acAdd = nullptr;
    TAction* acOpen = nullptr;
    TAction* acEdit = nullptr;
    TAction* acDel = nullptr;
    TAction* acUndo = nullptr;
    TAction* acVerify = nullptr;
    TAction* acUnVerify = nullptr;
    TAction* acRefresh = nullptr;
    TAction* acFind = nullptr;
    TAction* acClose = nullptr;
    TMenuItem* NacOpen = nullptr;
    TMenuItem* NacVerify = nullptr;
    TMenuItem* NacUnVerify = nullptr;
    TMenuItem* Nac_Sep1 = nullptr;
    TMenuItem* NacAdd = nullptr;
    TMenuItem* NacEdit = nullptr;
    TMenuItem* NacDel = nullptr;
    TMenuItem* NacUndo = nullptr;
    TMenuItem* Nac_Sep2 = nullptr;
    TMenuItem* NacRefresh = nullptr;
    TMenuItem* NacFind = nullptr;
    // A line and "恢复默认列宽" (restore the default widths), added once widths are kept.
    TMenuItem* Nac_SepWidths = nullptr;
    TMenuItem* NacDefaultWidths = nullptr;

    // --- Published handlers (bound when the frame is built) ---
    void acAddExecute(QObject* Sender);
    void acOpenExecute(QObject* Sender);
    void acEditExecute(QObject* Sender);
    void acDelExecute(QObject* Sender);
    void acRefreshExecute(QObject* Sender);
    void acCloseExecute(QObject* Sender);
    void acSelectUpdate(QObject* Sender);
    void GridListDblClick(QObject* Sender);
    void DBGridEh1KeyDown(QObject* Sender, int& Key, TShiftState Shift);
    void acVerifyExecute(QObject* Sender);
    void acUndoExecute(QObject* Sender);
    void acUnVerifyExecute(QObject* Sender);
    void acFindExecute(QObject* Sender);
    void acFindUpdate(QObject* Sender);
    // Cell colours: even rows light green, highlighted rows light blue, changed records red.
    void DBGridEh1GetCellParams(QObject* Sender, TColumnEh* Column, QFont& AFont, QColor& FontColor,
                                QColor& Background, TGridDrawState State);

    // --- Grid and menu handlers installed by the modes ---
    void GridTitleBtnClick(QObject* Sender, int ACol, TColumnEh* Column);
    void GridPopupMenuPopup(QObject* Sender);
    void ColumnMenuItemClick(QObject* Sender);
    void SelectColumnGetCellParams(QObject* Sender, bool EditMode, TColCellParamsEh& Params);
    void GridDrawColumnCell(QObject* Sender, const QRect& Rect, int DataCol, TColumnEh* Column,
                            TGridDrawState State);
    void GridMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void GridTitleClick(TColumnEh* Column);
    void GridColumnResized(QObject* Sender, TColumnEh* Column);
    void NacDefaultWidthsClick(QObject* Sender);

protected:
    // Fields, in declaration order.
    bool FMultiSelectEx = false;
    TRefreshEvent FOnRefresh;
    TAddNodeEvent FOnAddNode;
    TEditNodeEvent FOnDelNode;
    TEditNodeEvent FOnEditNode;
    QString FLookField;
    QString FID;
    bool FSortEnabled = false;
    bool FColVisibility = false;
    TNotifyEvent FSavedOnPopup;
    TEditNodeEvent FOnOpenNode;
    QStringList FLookFields;
    std::unique_ptr<TVariantList> FSelection;
    int32_t FAnchorRow = -1;
    TCanSelectEvent FOnCanSelect;
    bool FVerifyEnabled = false;
    TVerifyModes FVerifyModes{vmUndo};
    TEditNodeEvent FOnVerifyNode;
    TEditNodeEvent FOnUndoNode;
    TEditNodeEvent FOnUnVerifyNode;
    TMultiSelectAction FMultiSelectAction;
    QString FFindScope;
    QString FFindText;
    bool FKeysFromRecordset = false;

private:
    void BuildComponents();
    void StoreColumnWidth(const TColumnEh* Column);
    void AddDefaultWidthsItem();
    // The node ID the record actions act on: the current record's, in multi-select mode the
    // first selected one's, during a double click with MultiSelectEx (while records stay
    // selected) the double-clicked one's.
    Variant TargetNodeID();

    QString FColumnWidthsSection;
    QHash<QString, int> FDefaultWidths;   // upper-cased field name → width in pixels
    std::unique_ptr<Ui::BaseListFrame> ui;
    // While a double click with MultiSelectEx runs its actions: the node ID of its row.
    std::optional<Variant> FDoubleClickTarget;
    // The status columns that verify mode added itself, the only ones it takes away again.
    QList<QPointer<TColumnEh>> FVerifyAddedColumns;
    // How an owner's own column of a status field looked before verify mode gave it its own
    // title and width: what it gets back when verify mode goes.
    struct TOwnerColumnLook {
        QPointer<TColumnEh> Column;
        int Index = -1;
        bool WasLast = false;
        QPointer<TColumnEh> Follower;   // the column it stood in front of, unless it was last
        QString Caption;
        TAlignment TitleAlignment = taLeftJustify;
        int Width = 0;
        TAlignment Alignment = taLeftJustify;
        bool WordWrap = false;
        bool Checkboxes = false;
        bool AutoFitColWidth = true;
        QStringList KeyList;
        QStringList PickList;
    };
    QList<TOwnerColumnLook> FVerifyOwnerColumns;
    TOwnerColumnLook LookOf(TColumnEh* Column) const;
    void RestoreLook(const TOwnerColumnLook& Look);
};
