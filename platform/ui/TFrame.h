// TFrame: the base of frames, reusable panels placed on forms. The action lists a frame
// owns join the action lists of the form it is placed on, and follow it to another form.
#pragma once

#include "UiExport.h"

#include <QList>
#include <QWidget>

class TActionList;

class VQ_UI_EXPORT TFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr);
    ~TFrame() override;

    // The action lists the frame owns (its direct children), in creation order.
    QList<TActionList*> OwnedActionLists() const;

    // Raises the frame above its siblings (topMost) or lowers it below them.
    virtual void SetZOrder(bool topMost);
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }

protected:
    bool event(QEvent* event) override;
};
