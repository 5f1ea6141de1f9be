/*
 * Saves the screen cursor before replacing it, so nested guards unwind in reverse.
 */
#include "TCursorGuard.h"

#include "TScreen.h"

TCursorGuard::TCursorGuard(Qt::CursorShape cursor)
    : FSaved(Screen()->Cursor())
{
    Screen()->SetCursor(cursor);
}

TCursorGuard::~TCursorGuard()
{
    Screen()->SetCursor(FSaved);
}
