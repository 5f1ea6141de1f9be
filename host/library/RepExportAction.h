#pragma once
// TRepExportAction: exports the list a grid shows to a file that the user chooses;
// TRepExportExcel writes it as an Excel workbook (.xlsx).
#include "RepGridAction.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

class VQ_HOSTLIB_EXPORT TRepExportAction : public TRepGridAction {
    Q_OBJECT
public:
    // Asks the user where to save: (parent window, dialog caption, suggested path, file
    // filter) → the chosen path, "" when cancelled. The real one is QFileDialog::getSaveFileName.
    using TSaveFileNameHook =
        std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)>;
    // Opens an exported file with the program the desktop assigns to it.
    using TOpenFileHook = std::function<void(const QString& path)>;

    explicit TRepExportAction(QObject* owner = nullptr);
    ~TRepExportAction() override;

    // Writes the column titles as the first row. Off by default.
    bool ExportTitles() const;
    void SetExportTitles(bool exportTitles);
    // Opens the file after a successful export (never on a screenless platform such as
    // "offscreen"). Off by default.
    bool OpenAfterExport() const;
    void SetOpenAfterExport(bool open);

    // Replace the file chooser and the opener (tests); an empty hook puts the real one back.
    void SetSaveFileNameHook(TSaveFileNameHook hook);
    void SetOpenFileHook(TOpenFileHook hook);

    // Writes the list to PATH, with a progress dialog when it takes long. Throws EFileWriteError
    // when the file cannot be written, EWorkCancelled when the user cancels in the dialog; a
    // failed or cancelled write leaves no file behind and an earlier file of that name as it was.
    virtual void ExportToFile(const QString& path) = 0;

protected:
    // The file chooser's filter ("Excel 文件 (*.xlsx)") and the suffix added to a chosen name
    // that has none ("xlsx").
    virtual QString FileFilter() const = 0;
    virtual QString FileSuffix() const = 0;

    // Asks for the file, exports, and opens it when OpenAfterExport is on. Does nothing
    // without a grid or when the user cancels.
    bool DoExecute() override;

private:
    QString SuggestedPath() const;

    class Private;
    std::unique_ptr<Private> d;
};

class VQ_HOSTLIB_EXPORT TRepExportExcel : public TRepExportAction {
    Q_OBJECT
public:
    explicit TRepExportExcel(QObject* owner = nullptr);
    ~TRepExportExcel() override;

    // The worksheet's name (made fit for Excel: at most 31 characters, no []:*?/\); "Sheet1"
    // when empty.
    QString SheetName() const;
    void SetSheetName(const QString& sheetName);

    // Writes one worksheet: the shown columns in order at their widths, the title row (when
    // ExportTitles) and the frozen columns frozen, then one row per record in the list's order;
    // texts as texts (never formulas), numbers as numbers, date-times as dates, value-list
    // codes as their words. The workbook's title is Title.
    void ExportToFile(const QString& path) override;

protected:
    QString FileFilter() const override;
    QString FileSuffix() const override;

private:
    QString FSheetName;
};
