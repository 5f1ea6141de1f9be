// TMenuItem: an item of a popup menu (a QAction), with its caption, picture, check mark,
// tag, own visibility, click handler, optional linked action and child items.
#pragma once

#include "TEvent.h"
#include "UiExport.h"

#include <QAction>
#include <QList>
#include <QString>

class QMenu;
class TAction;
class TImageList;
class TPopupMenu;

class VQ_UI_EXPORT TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* owner = nullptr);
    TMenuItem(const QString& caption, QObject* owner);
    ~TMenuItem() override;

    // The caption "-" makes the item a separator line.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    bool IsLine() const { return FCaption == QLatin1String("-"); }
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    // Index into the menu's image list; -1 for no picture.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    // Shown right of the caption (ShortCut.h); the menu item itself does not answer keys.
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int shortCut);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    // The item inverts its own check mark when clicked, before the click handler runs.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck) { FAutoCheck = autoCheck; }
    // Checking a radio item unchecks the radio items of the same group among its siblings.
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool radioItem) { FRadioItem = radioItem; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int groupIndex) { FGroupIndex = groupIndex; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    // The default item of its parent, drawn in bold; setting it takes the mark from the
    // sibling that had it.
    bool Default() const { return FDefault; }
    void SetDefault(bool isDefault);

    // The linked action (see ActionLink.h for what follows it); nullptr unlinks.
    TAction* Action() const;
    void SetAction(TAction* action);
    // Called with the item as sender when it is clicked.
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

    // What choosing the item does: nothing when disabled; otherwise inverts the check mark
    // of an auto-check item, then calls the click handler, or, without one, executes the
    // linked action. Exceptions pass to the caller.
    void Click();

    // Child items, in menu order. Adding takes ownership; Remove gives it back.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int index) const { return FItems.value(index); }
    const QList<TMenuItem*>& ItemList() const { return FItems; }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    // The first child whose caption equals caption exactly, or nullptr.
    TMenuItem* Find(const QString& caption) const;
    TMenuItem* Parent() const { return FParent; }
    // Position among the parent's items (-1 without a parent).
    int MenuIndex() const;

    // The popup menu the item belongs to, or nullptr.
    TPopupMenu* PopupMenu() const;
    // The image list of the popup menu the item belongs to, or nullptr.
    TImageList* Images() const;
    // The Qt menu that shows the children (made with the first child).
    QMenu* SubMenu() const { return FSubMenu; }

private:
    friend class TPopupMenu;

    void ApplyText();
    void ApplyIcon();
    void ApplyIconsOfTree();
    void ApplyDefault();
    QMenu* EnsureSubMenu();
    void TurnSiblingsOff();
    void OnTriggered();

    QString FCaption;
    QString FHint;
    int FImageIndex = -1;
    int FShortCut = 0;
    bool FChecked = false;
    bool FAutoCheck = false;
    bool FRadioItem = false;
    int FGroupIndex = 0;
    int FTag = 0;
    bool FDefault = false;
    TNotifyEvent FOnClick;
    QList<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TPopupMenu* FRootOf = nullptr;   // set on the root item of a popup menu
    QMenu* FSubMenu = nullptr;
};
