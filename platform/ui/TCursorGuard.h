// TCursorGuard: shows a screen cursor (the hourglass by default) for its lifetime and puts
// back the one it found, also when an exception passes.
#pragma once

#include "UiExport.h"

#include <Qt>

class VQ_UI_EXPORT TCursorGuard {
public:
    explicit TCursorGuard(Qt::CursorShape cursor = Qt::WaitCursor);
    ~TCursorGuard();
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

    Qt::CursorShape Saved() const { return FSaved; }

private:
    Qt::CursorShape FSaved;
};
