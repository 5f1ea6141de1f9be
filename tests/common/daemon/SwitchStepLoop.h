#pragma once
// A desk stepping through the switch over the network, as the workspace does: each step's
// check, then (when it passes) its execution; day complete, confirm, undo, and round again.
#include "NetworkServerConnection.h"

#include <QString>

#include <functional>

namespace vqtest {

// One call a desk made and its answer.
struct StepCall {
    QString method;
    bool execution = false;
    int code = 0;
    QString message;
};

// Steps on `accountSet`'s switch day through `connection`, handing every answer to
// `answered`, until it returns false.
void RunSwitchSteps(NetworkServerConnection& connection, int accountSet,
                    const std::function<bool(const StepCall&)>& answered);

} // namespace vqtest
