// TScreen: the screen as the forms see it — the application-wide cursor and the pixels per
// inch by which sizes given at 96 pixels per inch are scaled.
#pragma once

#include "UiExport.h"

#include <QObject>

class VQ_UI_EXPORT TScreen : public QObject {
    Q_OBJECT
public:
    static TScreen* Instance();

    // The application-wide cursor; Qt::ArrowCursor stands for the default (each control
    // shows its own cursor). Any other shape overrides every control's cursor.
    Qt::CursorShape Cursor() const { return FCursor; }
    void SetCursor(Qt::CursorShape cursor);

    // The pixels per inch: the primary screen's logical value (96 when there is no screen),
    // unless replaced with SetPixelsPerInch (0 goes back to the screen's value).
    int PixelsPerInch() const;
    void SetPixelsPerInch(int pixelsPerInch);

    // A size given at 96 pixels per inch, scaled to this screen and truncated.
    int ScaleFrom96(int pixelsAt96) const;

signals:
    void CursorChanged(Qt::CursorShape cursor);

private:
    explicit TScreen(QObject* parent);

    Qt::CursorShape FCursor = Qt::ArrowCursor;
    int FPixelsPerInch = 0;
};

VQ_UI_EXPORT TScreen* Screen();
VQ_UI_EXPORT int ScreenPixelsPerInch();
VQ_UI_EXPORT void SetScreenPixelsPerInch(int pixelsPerInch);

// Replaces the pixels per inch for the lifetime of the guard (tests at 120).
class VQ_UI_EXPORT TScopedPixelsPerInch {
public:
    explicit TScopedPixelsPerInch(int pixelsPerInch);
    ~TScopedPixelsPerInch();
    TScopedPixelsPerInch(const TScopedPixelsPerInch&) = delete;
    TScopedPixelsPerInch& operator=(const TScopedPixelsPerInch&) = delete;

private:
    int FPrevious;
};
