/*
 * Answers two texts for a form, its module name and ini section, from a per-form registry or from
 * a replaceable look-up. An installed resolver takes over completely: the registry and the
 * class-name default are then not consulted, though registering and clearing still change the
 * registry.
 */
#include "FormModuleInfo.h"

#include <QHash>
#include <QMetaObject>
#include <QWidget>

namespace {

QHash<const QObject*, FormModuleInfo>& Registered()
{
    static QHash<const QObject*, FormModuleInfo> registered;
    return registered;
}

FormModuleInfoResolver& InstalledResolver()
{
    static FormModuleInfoResolver resolver;
    return resolver;
}

std::optional<FormModuleInfo> DefaultInfo(const QWidget* form)
{
    const auto found = Registered().constFind(form);
    if (found != Registered().constEnd())
        return *found;
    // A form of class "A" with no object name answers "A" for both texts.
    const QString className = QString::fromLatin1(form->metaObject()->className());
    const QString objectName = form->objectName();
    return FormModuleInfo{className, objectName.isEmpty() ? className : objectName};
}

}  // namespace

bool GetFormModuleInfo(const QWidget* form, QString& moduleName, QString& iniSection)
{
    if (!form)
        return false;
    const FormModuleInfoResolver& resolver = InstalledResolver();
    const std::optional<FormModuleInfo> info = resolver ? resolver(form) : DefaultInfo(form);
    if (!info)
        return false;
    moduleName = info->moduleName;
    iniSection = info->iniSection;
    return true;
}

void SetFormModuleInfo(const QWidget* form, const FormModuleInfo& info)
{
    if (!form)
        return;
    // Read before the insert, so that registering a known form again replaces its texts without
    // adding a second connection. The entry must go with the form: the key is a bare address,
    // which a later form could reuse.
    const bool known = Registered().contains(form);
    Registered().insert(form, info);
    if (!known)
        QObject::connect(form, &QObject::destroyed, [form] { Registered().remove(form); });
}

void ClearFormModuleInfo(const QWidget* form)
{
    Registered().remove(form);
}

void SetFormModuleInfoResolver(FormModuleInfoResolver resolver)
{
    InstalledResolver() = std::move(resolver);
}
