/*
 * Passes the call unchanged to ShowMessageBox and returns its answer.
 */
#include "vqMsgBox.h"

#include "MessageBoxService.h"

int vqMsgBox(const QString& text, const QString& caption, int flags)
{
    return ShowMessageBox(text, caption, flags);
}
