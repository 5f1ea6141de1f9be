/*
 * Runs three switch steps on one account set over and over through a connection, each as a check
 * call followed by its execution. Each answer goes to the caller's callback, and the loop returns
 * only when that answers False.
 */
#include "SwitchStepLoop.h"

#include "DemoDatabase.h"
#include "ReplyCodes.h"

namespace vqtest {

namespace {

struct Step {
    const char* check;
    const char* execute;
};
constexpr Step Steps[] = {
    {"LCCP_DRZWWC_JY", "LCCP_DRZWWC_ZX"},
    {"LCCP_QRQH_JY", "LCCP_QRQH_ZX"},
    {"LCCP_CXQH_JY", "LCCP_CXQH_ZX"},
};

StepCall CallStep(NetworkServerConnection& connection, const char* method, bool execution, const QString& request)
{
    const BusinessResult result = connection.Call(QString::fromLatin1(method), request);
    return {QString::fromLatin1(method), execution, result.code, result.message};
}

} // namespace

void RunSwitchSteps(NetworkServerConnection& connection, int accountSet,
                    const std::function<bool(const StepCall&)>& answered)
{
    const QString request =
        QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSet).arg(vqserver::Demo::SwitchDay);
    for (;;)
        for (const Step& step : Steps) {
            const StepCall check = CallStep(connection, step.check, false, request);
            if (!answered(check))
                return;
            // A negative code from the check skips this step's execution and moves on to the next
            // step; zero or above lets it run.
            if (check.code < 0)
                continue;
            if (!answered(CallStep(connection, step.execute, true, request)))
                return;
        }
}

} // namespace vqtest
