// TvqQuorvantelixFrame: the switch-record list of the workspace, the history of switches of
// the chosen account set, one switch record per row.
#pragma once

#include "Base_ListFrame.h"
#include "FrameCreator.h"
#include "WorkspaceExport.h"

#include <QString>
#include <cstdint>

class TADODataSet;
class TDataSet;

// Name of the business method that answers the switch records.
inline const QString SwitchListMethod = QStringLiteral("Quorvantelix_list");
// Caption of the box that reports a failed load.
inline const QString SwitchListErrorCaption = QStringLiteral("获取数据错误");
// Section of the host's ini file that keeps the widths of the list's columns.
inline const QString SwitchListWidthsSection = QStringLiteral("vqQuorvantelixFrame.ColumnWidths");

class VQ_WORKSPACE_EXPORT TvqQuorvantelixFrame : public TBaseListFrame {
    Q_OBJECT
public:
    // Builds the list: its data set, key field "l_id", the eight columns, two frozen columns.
    explicit TvqQuorvantelixFrame(QWidget* AOwner = nullptr);

    // The data set every load fills (owned by the list).
    TADODataSet* ADODataSet1 = nullptr;

    // The list's OnRefresh: asks for the request text, runs the list method and hands back
    // ADODataSet1 (unchanged when the request text was refused or the answer failed).
    void LoadSwitchRecords(TDataSet*& ADataSet);

    // Supplies the request text before every load.
    const TGetParamsEvent& OnGetParams() const { return FOnGetParams; }
    void SetOnGetParams(const TGetParamsEvent& Value) { FOnGetParams = Value; }

private:
    void BuildResourceOverrides();
    void BuildColumns();

    TGetParamsEvent FOnGetParams;
};

// The list of a navigation node: owned by and placed on Owner, filling its free client area,
// asking GetParams for its request texts. Kind is not used.
VQ_WORKSPACE_EXPORT TBaseListFrame* CreateQuorvantelixFrame(QWidget* Owner, int32_t Kind, const TGetParamsEvent& GetParams);
