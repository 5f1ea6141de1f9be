/*
 * Locates the module's shared library, loads it and has its exported function make the form. The
 * constructor only settles the path; loading waits until CreateForm, which answers nullptr and
 * leaves the reason in FError when a step fails.
 */
#include "ModuleLoader.h"

#include "vqQuorvantelix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ModuleLoader::ModuleLoader(const QString& path)
    : FLibrary(path.isEmpty() ? DefaultModulePath() : path)
{
}

QString ModuleLoader::DefaultModulePath()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    // The build's lib folder, then the install's library folder relative to its programs.
    QStringList dirs{QStringLiteral("../lib"), QStringLiteral("."), QStringLiteral("../lib/vqQuorvantelix")};
#ifdef VQ_LIBDIR_FROM_BINDIR
    dirs.prepend(QStringLiteral(VQ_LIBDIR_FROM_BINDIR));
#endif
    for (const QString& dir : dirs) {
        // Folders are taken relative to the program, not the working directory: from /opt/app/bin,
        // "../lib" gives /opt/app/lib/libvqQuorvantelix.so. The first existing file wins, so the
        // order of dirs matters.
        const QString candidate = QDir::cleanPath(exeDir.filePath(dir + QStringLiteral("/libvqQuorvantelix.so")));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // A bare name leaves the search to QLibrary and the system's library paths.
    return QStringLiteral("vqQuorvantelix");
}

QWidget* ModuleLoader::CreateForm()
{
    if (!FLibrary.isLoaded() && !FLibrary.load()) {
        FError = QStringLiteral("The module could not be loaded: %1").arg(FLibrary.errorString());
        return nullptr;
    }
    auto entry = reinterpret_cast<TQuorvantelixEntry>(FLibrary.resolve(QuorvantelixExportName));
    if (entry == nullptr) {
        FError = QStringLiteral("The module has no export \"%1\": %2").arg(QString::fromLatin1(QuorvantelixExportName), FLibrary.errorString());
        return nullptr;
    }
    // Stays -1 in the error text if the entry sets no status.
    std::int32_t status = -1;
    QWidget* form = entry(u"", 0, &status);
    if (form == nullptr)
        FError = QStringLiteral("The module made no form (status %1)").arg(status);
    return form;
}
