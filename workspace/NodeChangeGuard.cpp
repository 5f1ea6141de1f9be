#include "NodeChangeGuard.h"

NodeChangeGuard::NodeChangeGuard(QAbstractItemModel* model, QObject* parent, TAllowChange allow)
    : QItemSelectionModel(model, parent)
    , FAllow(std::move(allow))
{
}

bool NodeChangeGuard::Allowed(const QModelIndex& index) const
{
    // Moving onto the node that is already current is no change.
    if (index == currentIndex())
        return true;
    return !FAllow || FAllow(index);
}

void NodeChangeGuard::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (!Allowed(index))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void NodeChangeGuard::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void NodeChangeGuard::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // A node that may not become current may not be selected either; deselecting and clearing
    // are always allowed.
    if (command.testFlag(QItemSelectionModel::Select) || command.testFlag(QItemSelectionModel::Toggle)) {
        for (const QModelIndex& index : selection.indexes())
            if (index != currentIndex() && FAllow && !FAllow(index))
                return;
    }
    QItemSelectionModel::select(selection, command);
}
