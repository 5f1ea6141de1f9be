// Not API: the link object between an action and one control that shows it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class TAction;

// What a link needs of the control it drives.
class ActionClient {
public:
    virtual ~ActionClient() = default;
    virtual void ApplyCaption(const QString& caption) = 0;
    virtual void ApplyHint(const QString& hint) = 0;
    virtual void ApplyImageIndex(int index) = 0;
    virtual void ApplyShortCut(int shortCut) = 0;
    virtual void ApplyChecked(bool checked) = 0;
    virtual bool Enabled() const = 0;
    virtual void ApplyEnabled(bool enabled) = 0;
    virtual bool Visible() const = 0;
    virtual void ApplyVisible(bool visible) = 0;
};

// A child of the control; follows the action's changes. Enabled and visible follow only
// while the control still shows what the link gave it last: a control set on its own keeps
// its own state until it is linked again.
class ActionLink : public QObject {
public:
    ActionLink(QObject* control, TAction* action, std::unique_ptr<ActionClient> client);

    TAction* Action() const { return FAction; }

    // The link of a control, or nullptr.
    static ActionLink* Of(const QObject* control);
    // Replaces the link of control (nullptr action: removes it); answers the new link.
    static ActionLink* Replace(QObject* control, TAction* action, std::unique_ptr<ActionClient> client);

private:
    // Gives the control every property of the action.
    void ApplyAll();
    // What always follows: caption, hint, picture, shortcut, check mark.
    void ApplyTexts();
    void Follow();

    QPointer<TAction> FAction;
    std::unique_ptr<ActionClient> FClient;
    bool FAppliedEnabled = true;
    bool FAppliedVisible = true;
};
