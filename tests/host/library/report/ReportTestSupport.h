// Shared set-up of the report tests: the switch-record list in a grid, the tools that read
// PDF and .xlsx files back, and a way to make writes run out of room.
#pragma once

#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "TADODataSet.h"
#include "TDataSource.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <ostream>

// The caption of the list node, used as the report title.
inline const QString ListCaption = QStringLiteral("理财产品资管新规分类核算切换");

// Day number of 2019-12-01, the first switch date of BuildSwitchRecords.
constexpr double FirstSwitchDate = 43800;

// Switch records 1..count: l_id = row; l_ztbh 12 for odd rows, 13 for even; d_qhrq the
// first switch date plus row-1 days; l_drzwwc 1; l_lccpqhpzwc and l_qhwc row % 2; l_cxwc 0;
// VC_MAKER "admin" for odd rows, "zhang" for even; d_sjc the switch date at 10:30 plus row
// minutes.
std::shared_ptr<Recordset> BuildSwitchRecords(int count);

// The switch-record list as the workspace shows it: eight columns with their titles, widths
// and value lists, the first two frozen, the key l_id loaded but not shown.
class SwitchListFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void Load(int rows);
    TColumnEh* Column(const QString& fieldName) const;
    // A path in the test's own folder.
    QString PathOf(const QString& name) const;
    // The names in the test's folder, hidden ones included, sorted.
    QStringList FolderEntries() const;

    QTemporaryDir Dir;
    TADODataSet DataSet;
    TDataSource Source;
    TDBGridEh Grid;
};

// Runs PROGRAM and answers its standard output; fails the test when it does not run or ends
// with an error.
QByteArray RunTool(const QString& program, const QStringList& arguments);
int PdfPageCount(const QString& path);
// The text of page PAGE (1-based), or of every page for 0.
QString PdfText(const QString& path, int page = 0);
// "width x height" of the first page in points, rounded.
QString PdfPageSize(const QString& path);
// One part of a .xlsx (zip) file, read with unzip.
QByteArray XlsxPart(const QString& path, const QString& part);

// Limits the size of every file the process writes to BYTES while alive (writes beyond fail
// as on a full disk); the signal such writes raise is ignored meanwhile.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FSavedHandler)(int) = nullptr;
};

// Writes TEXT to a new file at PATH.
void WriteFile(const QString& path, const QByteArray& text);
QByteArray ReadFile(const QString& path);

// Prints texts readably in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
