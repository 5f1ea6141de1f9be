/*
 * Finds a function by library and function name, loading the library on first use.
 * GetLibProcAddress hands the request to an installed resolver if there is one; otherwise the name
 * is reduced to a base name, the library is taken from a process-wide table or searched for, and
 * the function is looked up in it. An installed resolver bypasses that table.
 */
#include "LibProcAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <dlfcn.h>

#include <memory>

namespace {

QString BaseLibraryName(const QString& libName)
{
    // A directory in front of the name is dropped, so it has no say in where the search goes:
    // "bin/zoZuroze.DLL" becomes "zoZuroze". A bare ".dll" becomes empty, which DefaultResolve
    // answers with nullptr.
    QString name = QFileInfo(libName).fileName();
    if (name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString HostLibraryDirectory()
{
    // Asks the dynamic loader which file contains this library's own function; that gives the
    // library's directory even when the executable lies elsewhere.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetLibProcAddress), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QStringList CandidateFiles(const QString& baseName)
{
    const QString fileName = QStringLiteral("lib%1.so").arg(baseName);
    QStringList candidates;
    // The application's directory is known only once the application object exists; before that,
    // this candidate is left out.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    const QString hostLibDir = HostLibraryDirectory();
    if (!hostLibDir.isEmpty())
        candidates << QDir(hostLibDir).filePath(fileName);
    return candidates;
}

// The loaded sibling libraries by base name (nullptr when none was found), kept loaded for
// the life of the process so that the addresses handed out stay valid.
QLibrary* LoadedLibrary(const QString& baseName)
{
    static QHash<QString, std::shared_ptr<QLibrary>> loaded;
    const auto known = loaded.constFind(baseName);
    // A failed search is stored too, as a null pointer, so a missing library is searched for once
    // and a file that appears later is not noticed by this process.
    if (known != loaded.constEnd())
        return known->get();
    std::shared_ptr<QLibrary> library;
    for (const QString& file : CandidateFiles(baseName)) {
        if (!QFileInfo::exists(file))
            continue;
        auto candidate = std::make_shared<QLibrary>(file);
        // A file that exists but does not load does not end the search; the next candidate gets
        // its turn, then the loader's own path.
        if (candidate->load()) {
            library = candidate;
            break;
        }
    }
    if (!library) {
        // QLibrary adds the "lib" prefix and the ".so" suffix and asks the loader.
        auto candidate = std::make_shared<QLibrary>(baseName);
        if (candidate->load())
            library = candidate;
    }
    loaded.insert(baseName, library);
    return library.get();
}

QFunctionPointer DefaultResolve(const QString& libName, const QString& procName)
{
    const QString baseName = BaseLibraryName(libName);
    if (baseName.isEmpty() || procName.isEmpty())
        return nullptr;
    QLibrary* library = LoadedLibrary(baseName);
    return library ? library->resolve(procName.toLatin1().constData()) : nullptr;
}

LibProcResolver& InstalledResolver()
{
    static LibProcResolver resolver;
    return resolver;
}

}  // namespace

QFunctionPointer GetLibProcAddress(const QString& libName, const QString& procName)
{
    const LibProcResolver& resolver = InstalledResolver();
    return resolver ? resolver(libName, procName) : DefaultResolve(libName, procName);
}

void SetLibProcResolver(LibProcResolver resolver)
{
    InstalledResolver() = std::move(resolver);
}
