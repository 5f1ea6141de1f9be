// The rules that decide whether a switch action may be offered, each answer with the reason
// that keeps it back, so that the enabling and the hint of an action come from one place.
#pragma once

#include "ServerConnection.h"

#include <QString>
#include <functional>

// The three switch actions of the workspace.
enum class TSwitchAction { DayComplete, Confirm, Undo };

// The four fields of the current switch record that the rules read; a Has flag is false when
// the list's data set has no such field.
struct TSwitchRecordView {
    bool HasZtbh = false;
    int Ztbh = 0;          // "L_ZTBH": account set id
    bool HasQhrq = false;
    double Qhrq = 0;       // "D_QHRQ": switch date (day number)
    bool HasDrzwwc = false;
    int Drzwwc = 0;        // "L_DRZWWC": day's accounting complete, 1 yes
    bool HasQhwc = false;
    int Qhwc = 0;          // "L_QHWC": switch complete, 1 yes
};

// What the workspace shows when the rules are asked.
struct TSwitchSituation {
    QString AccountSet;                  // the chooser's value; empty while none is chosen
    // The user's rights on an account set id, or why they could not be read.
    std::function<BookGrantAnswer(int)> GrantOf;
    bool ListReached = false;            // a node is selected and the list asked about is its list
    bool MultiSelect = false;            // that list is in multi-select mode
    bool ListHasRecords = false;         // its data set exists, is open and is not empty
    TSwitchRecordView Record;            // its current record
    double SwitchDate = 0;               // the picker's date
    QString SwitchDateParam;             // the switch date in force ("" when none)
    bool SwitchDateParamKnown = true;    // false while the last read of it failed
};

// An answer of the rules: whether the action may be offered, and otherwise why not.
struct TSwitchRule {
    bool Enabled = false;
    QString Reason;   // empty when enabled
};

// Rights bits of the switch actions.
inline constexpr int GrantDayComplete = 1;
inline constexpr int GrantConfirm = 2;
inline constexpr int GrantUndo = 4;

// Whether the current record may be confirmed (act "qrqh") or undone ("cxqh"); the act is
// compared in lower case. Another act is never eligible.
TSwitchRule RecordRule(const QString& act, const TSwitchSituation& situation);

// Whether an action may be offered: its record rule (confirm and undo), then the switch date
// in force.
TSwitchRule SwitchActionRule(TSwitchAction action, const TSwitchSituation& situation);

// The act text of confirm ("qrqh") and undo ("cxqh").
QString SwitchActText(TSwitchAction action);
// The caption of an action ("当日账务完成", "确认切换", "撤销切换").
QString SwitchActionCaption(TSwitchAction action);
