#pragma once
// TRepGridAction: the base of the host's report actions (print, export), which work on the
// list that a data grid shows, under a title.
#include "HostLibExport.h"

#include "TAction.h"

#include <QString>

#include <memory>

class QWidget;
class TDBGridEh;
class TGridSnapshot;

class VQ_HOSTLIB_EXPORT TRepGridAction : public TAction {
    Q_OBJECT
public:
    explicit TRepGridAction(QObject* owner = nullptr);
    ~TRepGridAction() override;

    // The grid whose list the action reports; not owned, forgotten when it is destroyed.
    TDBGridEh* Grid() const;
    void SetGrid(TDBGridEh* grid);

    // The report's title (printed above the list, the exported document's title and the
    // suggested file name).
    QString Title() const;
    void SetTitle(const QString& title);

protected:
    // The list as the grid shows it now (an empty list without a grid).
    TGridSnapshot Snapshot() const;
    // The window over which the action's dialogs open: the grid's window, or none.
    QWidget* DialogParent() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
