// TPopupMenu: a popup menu of TMenuItems with an image list and an OnPopup handler; its Qt
// menu can be shown as a context menu or attached to a drop-down tool button.
#pragma once

#include "TEvent.h"
#include "TImageList.h"
#include "UiExport.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMenu;
class QWidget;
class TMenuItem;

class VQ_UI_EXPORT TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* owner = nullptr);
    ~TPopupMenu() override;

    // The root item: its children are the menu's top-level items.
    TMenuItem* Items() const { return FItems; }
    // The Qt menu that shows the items.
    QMenu* Menu() const;

    // The image list of the items' pictures (not owned).
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);

    // Called with the menu as sender each time it opens, before it appears.
    const TNotifyEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(TNotifyEvent handler) { FOnPopup = std::move(handler); }

    // The control the menu was last opened for.
    QWidget* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(QWidget* component) { FPopupComponent = component; }

    // Opens the menu at a screen position for a control, without waiting for a choice.
    void Popup(const QPoint& globalPos, QWidget* component = nullptr);
    // What opening does before the menu appears: OnPopup, then the update handlers of the
    // items' actions. Runs whenever the Qt menu is about to show; callable by tests.
    void DoPopup();

    // The default item among the top-level items, or nullptr.
    TMenuItem* DefaultItem() const;

private:
    TMenuItem* FItems;
    QPointer<TImageList> FImages;
    TNotifyEvent FOnPopup;
    QPointer<QWidget> FPopupComponent;
};
