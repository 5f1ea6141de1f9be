// TvqHistoryFrame: the audit trail of one account set as a list, one switch step per row,
// newest first: who did which step on which switch date and when, what the server answered,
// and the switch record's flags before and after.
#pragma once

#include "Base_ListFrame.h"
#include "FrameCreator.h"
#include "WorkspaceExport.h"

#include <QString>

class TADODataSet;
class TDataSet;

// Name of the business method that answers the trail.
inline const QString HistoryMethod = QStringLiteral("Quorvantelix_history");
// Caption of the box that reports a failed load.
inline const QString HistoryErrorCaption = QStringLiteral("获取操作记录错误");
// What a server that does not offer the method is told by.
inline const QString HistoryNotOfferedHint = QStringLiteral("服务器不提供操作记录");
// Section of the host's ini file that keeps the widths of the list's columns.
inline const QString HistoryWidthsSection = QStringLiteral("vqHistoryFrame.ColumnWidths");

class VQ_WORKSPACE_EXPORT TvqHistoryFrame : public TBaseListFrame {
    Q_OBJECT
public:
    // Builds the list: its data set, key field "l_id", the columns with their captions, newest
    // first.
    explicit TvqHistoryFrame(QWidget* AOwner = nullptr);

    // The data set every load fills (owned by the list).
    TADODataSet* ADODataSet1 = nullptr;

    // The list's OnRefresh: asks for the request text, runs the history method and hands back
    // ADODataSet1 (unchanged when the request text was refused or the answer failed). A server
    // that does not offer the method (BusinessUnknownMethod) is named so, not as a failure.
    void LoadHistory(TDataSet*& ADataSet);

    // The code of the last answer (0 before any), and its message: on success the line that
    // says whether the trail holds.
    int LastCode() const { return FLastCode; }
    QString LastMessage() const { return FLastMessage; }

    // Supplies the request text before every load.
    const TGetParamsEvent& OnGetParams() const { return FOnGetParams; }
    void SetOnGetParams(const TGetParamsEvent& Value) { FOnGetParams = Value; }
    // Called after every answer, successful or not.
    const TNotifyEvent& OnLoaded() const { return FOnLoaded; }
    void SetOnLoaded(const TNotifyEvent& Value) { FOnLoaded = Value; }

private:
    void BuildColumns();

    TGetParamsEvent FOnGetParams;
    TNotifyEvent FOnLoaded;
    int FLastCode = 0;
    QString FLastMessage;
};
