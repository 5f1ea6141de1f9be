/*
 * Loads Qt's simplified-Chinese catalogue from Qt's translation folder and installs it on the
 * application; a static pointer remembers success, so a failed attempt is tried afresh on the next
 * call.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

bool InstallQtChineseTranslation(QString* where)
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Left untouched when the translation is already installed, because that case has returned
    // above.
    if (where)
        *where = folder;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // "qt" loads the catalogue of every Qt module there is; "qtbase" is the widgets' part.
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder)
        && !translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Released after the application accepted it: until here an early return deletes the
    // translator, from here its parent, the application object, deletes it.
    installed = translator.release();
    return true;
}
