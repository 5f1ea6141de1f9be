/*
 * Holds the grid and the title that the report actions share, and derives from the grid the list's
 * snapshot and the window for dialogs.
 */
#include "RepGridAction.h"

#include "GridSnapshot.h"
#include "TDBGridEh.h"

#include <QPointer>

class TRepGridAction::Private {
public:
    // Becomes null by itself when the grid is destroyed, so test it at each use instead of keeping
    // the raw pointer.
    QPointer<TDBGridEh> Grid;
    QString Title;
};

TRepGridAction::TRepGridAction(QObject* owner) : TAction(owner), d(std::make_unique<Private>()) {}

TRepGridAction::~TRepGridAction() = default;

TDBGridEh* TRepGridAction::Grid() const
{
    return d->Grid;
}

void TRepGridAction::SetGrid(TDBGridEh* grid)
{
    d->Grid = grid;
}

QString TRepGridAction::Title() const
{
    return d->Title;
}

void TRepGridAction::SetTitle(const QString& title)
{
    d->Title = title;
}

TGridSnapshot TRepGridAction::Snapshot() const
{
    return TGridSnapshot(d->Grid);
}

QWidget* TRepGridAction::DialogParent() const
{
    return d->Grid ? d->Grid->window() : nullptr;
}
