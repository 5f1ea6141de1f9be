// Loads the module library with QLibrary, the way the real host does, and calls its export.
#pragma once

#include <QLibrary>
#include <QString>

class QWidget;

class ModuleLoader {
public:
    // PATH empty: the module beside the host (its build's lib folder, or the install's).
    explicit ModuleLoader(const QString& path = {});

    // Loads the library and calls "Quorvantelix"; answers the new form, or nullptr with
    // ErrorString() saying why.
    QWidget* CreateForm();
    QString ErrorString() const { return FError; }
    QString FileName() const { return FLibrary.fileName(); }

    // Where the host looks for the module when no path is given.
    static QString DefaultModulePath();

private:
    QLibrary FLibrary;
    QString FError;
};
