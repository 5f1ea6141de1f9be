/*
 * Runs an export from the file chooser to the finished file. DoExecute asks for a path, completes
 * its suffix, calls the virtual ExportToFile and then opens the result if wanted; the base class
 * knows no file format. TRepExportExcel supplies the format: it writes a snapshot of the list to a
 * staged file, checks the package and commits last, so an exception on the way skips the commit.
 */
#include "RepExportAction.h"

#include "GridSnapshot.h"
#include "StagedFile.h"
#include "WorkProgress.h"
#include "XlsxListWriter_p.h"
#include "XlsxPackageCheck_p.h"

#include "TCursorGuard.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString RealSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

// Platforms without a screen (tests, servers) never start another program.
void RealOpenFile(const QString& path)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// TITLE as a file name: characters that file systems refuse become "_".
QString FileNameOf(const QString& title)
{
    QString name = title.trimmed();
    // Control characters are replaced too, one for one: "a/b:c" becomes "a_b_c". A title that is
    // empty after trimming gets the fixed name below.
    for (QChar& c : name)
        if (c < u' ' || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    return name.isEmpty() ? QStringLiteral("导出") : name;
}

}  // namespace

class TRepExportAction::Private {
public:
    bool ExportTitles = false;
    bool OpenAfterExport = false;
    TSaveFileNameHook SaveFileName;
    TOpenFileHook OpenFile;
};

TRepExportAction::TRepExportAction(QObject* owner) : TRepGridAction(owner), d(std::make_unique<Private>()) {}

TRepExportAction::~TRepExportAction() = default;

bool TRepExportAction::ExportTitles() const
{
    return d->ExportTitles;
}

void TRepExportAction::SetExportTitles(bool exportTitles)
{
    d->ExportTitles = exportTitles;
}

bool TRepExportAction::OpenAfterExport() const
{
    return d->OpenAfterExport;
}

void TRepExportAction::SetOpenAfterExport(bool open)
{
    d->OpenAfterExport = open;
}

void TRepExportAction::SetSaveFileNameHook(TSaveFileNameHook hook)
{
    d->SaveFileName = std::move(hook);
}

void TRepExportAction::SetOpenFileHook(TOpenFileHook hook)
{
    d->OpenFile = std::move(hook);
}

QString TRepExportAction::SuggestedPath() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(FileNameOf(Title()) + u'.' + FileSuffix());
}

// False means there was no grid to work on; a cancelled chooser or a cancelled export counts as
// handled and gives true.
bool TRepExportAction::DoExecute()
{
    if (!Grid())
        return false;
    // The conditional yields a temporary copy of the hook, which the reference keeps alive until
    // the function returns.
    const TSaveFileNameHook& choose = d->SaveFileName ? d->SaveFileName : TSaveFileNameHook(RealSaveFileName);
    QString path = choose(DialogParent(), Caption().isEmpty() ? QStringLiteral("导出") : Caption(), SuggestedPath(),
                          FileFilter());
    if (path.isEmpty())
        return true;
    // "list" becomes "list.xlsx" with the Excel suffix, while "list.v2" already counts as having
    // one and stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + FileSuffix();
    // A cancel is swallowed here; a write error passes on to the caller, and in both cases the
    // opener below is not reached. The cursor guard's scope ends before the opener runs.
    try {
        TCursorGuard hourglass;
        ExportToFile(path);
    } catch (const EWorkCancelled&) {
        return true;   // the user cancelled: no file, nothing to report
    }
    if (d->OpenAfterExport)
        (d->OpenFile ? d->OpenFile : TOpenFileHook(RealOpenFile))(path);
    return true;
}

TRepExportExcel::TRepExportExcel(QObject* owner) : TRepExportAction(owner) {}

TRepExportExcel::~TRepExportExcel() = default;

QString TRepExportExcel::SheetName() const
{
    return FSheetName;
}

void TRepExportExcel::SetSheetName(const QString& sheetName)
{
    FSheetName = sheetName;
}

QString TRepExportExcel::FileFilter() const
{
    return QStringLiteral("Excel 文件 (*.xlsx)");
}

QString TRepExportExcel::FileSuffix() const
{
    return QStringLiteral("xlsx");
}

void TRepExportExcel::ExportToFile(const QString& path)
{
    // Declared first and therefore destroyed last, after the progress dialog and the snapshot.
    TStagedFile file(path);
    const TGridSnapshot list = Snapshot();
    const TXlsxListSettings settings{SheetName(), Title(), ExportTitles()};
    // A long export shows its progress; cancelling it leaves no file (the staged file goes).
    TWorkProgress progress(DialogParent(), QStringLiteral("正在导出“%1”").arg(Title()), list.RowCount(), true);
    // The writer reports a failure as text, empty on success, while a cancel leaves it as an
    // exception thrown by StepOrThrow. The text becomes an error that names PATH, not the
    // temporary file.
    const QString failure =
        WriteListXlsx(list, settings, file.TempPath(), [&progress](int rowsDone) { progress.StepOrThrow(rowsDone); });
    if (!failure.isEmpty())
        throw TStagedFile::Error(path, failure);
    // Reads the package back before it may take the place of an earlier file; a non-empty answer
    // is treated as an incomplete write.
    if (!CheckXlsxPackage(file.TempPath()).isEmpty())
        throw TStagedFile::Error(path, QStringLiteral("写入的内容不完整，磁盘空间可能不足"));
    file.Commit();
}
