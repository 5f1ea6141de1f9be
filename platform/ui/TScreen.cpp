/*
 * Provides one screen object, made on first use as a child of the application object, that maps a
 * cursor shape to Qt's override cursor and supplies the pixels per inch for scaling. The free
 * functions and the scoped guard work on that same object.
 */
#include "TScreen.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<TScreen> theScreen;

} // namespace

TScreen::TScreen(QObject* parent)
    : QObject(parent)
{
}

TScreen* TScreen::Instance()
{
    if (!theScreen)
        theScreen = new TScreen(QCoreApplication::instance());
    return theScreen;
}

void TScreen::SetCursor(Qt::CursorShape cursor)
{
    if (cursor == FCursor)
        return;
    // Qt stacks override cursors. Leaving the arrow pushes one entry, going from one shape to
    // another changes it, and returning to the arrow pops it, so calls need no pairing.
    const bool wasOverriding = FCursor != Qt::ArrowCursor;
    FCursor = cursor;
    // Without a GUI application the shape is only recorded and signalled.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (cursor == Qt::ArrowCursor)
            QGuiApplication::restoreOverrideCursor();
        else if (wasOverriding)
            QGuiApplication::changeOverrideCursor(QCursor(cursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(cursor));
    }
    emit CursorChanged(cursor);
}

int TScreen::PixelsPerInch() const
{
    if (FPixelsPerInch > 0)
        return FPixelsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

void TScreen::SetPixelsPerInch(int pixelsPerInch)
{
    FPixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : 0;
}

int TScreen::ScaleFrom96(int pixelsAt96) const
{
    // The product is formed in 64 bits so that it cannot overflow. At 120 pixels per inch, 5 gives
    // 600 / 96 = 6.
    return static_cast<int>(static_cast<long long>(pixelsAt96) * PixelsPerInch() / 96);
}

TScreen* Screen()
{
    return TScreen::Instance();
}

int ScreenPixelsPerInch()
{
    return Screen()->PixelsPerInch();
}

void SetScreenPixelsPerInch(int pixelsPerInch)
{
    Screen()->SetPixelsPerInch(pixelsPerInch);
}

TScopedPixelsPerInch::TScopedPixelsPerInch(int pixelsPerInch)
    : FPrevious(ScreenPixelsPerInch())
{
    SetScreenPixelsPerInch(pixelsPerInch);
}

TScopedPixelsPerInch::~TScopedPixelsPerInch()
{
    SetScreenPixelsPerInch(FPrevious);
}
