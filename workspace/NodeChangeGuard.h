// A selection model for a tree view that asks before the current node changes, so that a
// form can keep the selection off nodes that stand for nothing.
#pragma once

#include <QItemSelectionModel>
#include <functional>

class NodeChangeGuard : public QItemSelectionModel {
    Q_OBJECT
public:
    // Answers whether the current node may become index (an invalid index: no node).
    using TAllowChange = std::function<bool(const QModelIndex& index)>;

    NodeChangeGuard(QAbstractItemModel* model, QObject* parent, TAllowChange allow);

    // A refused index leaves the current node and the selection as they are.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    bool Allowed(const QModelIndex& index) const;

    TAllowChange FAllow;
};
