// TYwlbNode: a node of the workspace's navigation tree, standing for a group or for a list.
#pragma once

#include "FrameCreator.h"

#include <QPointer>
#include <QTreeWidgetItem>
#include <cstdint>
#include <memory>

class TBaseListFrame;

class TYwlbNode : public QTreeWidgetItem {
public:
    TYwlbNode() = default;

    // The kind of list the node stands for; 0 for group nodes.
    int32_t NodeKind = 0;
    // Makes the node's list; nullptr for group nodes.
    TFrameCreator FrameCreator = nullptr;
    // The list made for the node; empty until the node is first selected, and again when the
    // list has been freed. Freeing the node never frees its list.
    QPointer<TBaseListFrame> ListFrame;

    // Goes out of date when the node is freed, so that work begun for a node can tell when a
    // rebuild of the tree took it away.
    std::weak_ptr<const int> Alive() const { return FAlive; }

private:
    std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
};
