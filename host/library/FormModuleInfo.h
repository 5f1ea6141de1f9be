#pragma once
// Module information of a form: which module it belongs to and which section of the host's
// ini file keeps its settings.
#include "HostLibExport.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The two texts the host knows about a form.
struct FormModuleInfo {
    QString moduleName;   // the module the form belongs to
    QString iniSection;   // the section of the host's ini file that keeps the form's settings
};

// Answers the module information of a form, or nullopt when the host has none.
using FormModuleInfoResolver = std::function<std::optional<FormModuleInfo>(const QWidget* form)>;

// The module information of FORM: false for a null form or when the host has none.
// The default answer: what SetFormModuleInfo registered for the form; otherwise the form's
// class name as module name and its object name (or, when that is empty, its class name)
// as ini section, so "vqQuorvantelixForm" keeps its settings in section
// [vqQuorvantelixForm].
VQ_HOSTLIB_EXPORT bool GetFormModuleInfo(const QWidget* form, QString& moduleName, QString& iniSection);

// Registers the module information of one form (forgotten when the form is destroyed).
VQ_HOSTLIB_EXPORT void SetFormModuleInfo(const QWidget* form, const FormModuleInfo& info);
VQ_HOSTLIB_EXPORT void ClearFormModuleInfo(const QWidget* form);

// Replaces the whole look-up (a host with its own module registry, or a test simulating a
// host without module information); an empty resolver restores the default.
VQ_HOSTLIB_EXPORT void SetFormModuleInfoResolver(FormModuleInfoResolver resolver);
