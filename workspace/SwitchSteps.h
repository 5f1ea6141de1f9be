// The switch steps: which business method each step number runs, and the request text every
// step sends.
#pragma once

#include <QString>
#include <cstdint>

// Step numbers: 1/2 check and execute day's accounting complete, 3/4 confirm switch, 5/6 undo
// switch.
enum TSwitchStep : uint32_t {
    ssDayCompleteCheck = 1,
    ssDayCompleteRun = 2,
    ssConfirmCheck = 3,
    ssConfirmRun = 4,
    ssUndoCheck = 5,
    ssUndoRun = 6,
};

// The business method of a step; empty for any other number.
QString SwitchStepMethod(uint32_t step);
// The step as the user knows it ("确认切换的校验", "确认切换的执行"); empty for any other number.
QString SwitchStepName(uint32_t step);

// The request text of every step: <Param l_ztbh="ACCOUNTSET" d_rq="DAY"/>, with the account
// set's id text escaped for an XML attribute and the whole day number of date.
QString SwitchRequestText(const QString& accountSet, double date);

// TEXT escaped for an XML attribute value in double quotes.
QString EscapeXmlAttribute(const QString& text);
