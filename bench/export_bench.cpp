// Exporting a 1,000,000-row switch-record list (eight columns, value lists, two frozen) with
// TRepExportExcel against libxlsxwriter writing the same cells directly in constant-memory
// mode, in alternating rounds; and the peak resident memory of that export against the
// memory of the loaded record set. Prints after the run:
//   ratio export_xlsx_1m_vs_libxlsxwriter VALUE
//   ratio export_peak_memory_vs_dataset VALUE
#include "RepExportAction.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "BenchRatios.h"
#include "RecordsetBuilder.h"
#include "ResidentMemory.h"
#include "SwitchRecordFields.h"
#include "TADODataSet.h"
#include "TDataSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>


namespace {

constexpr int RowCount = 1'000'000;
constexpr int AccountSets = 50;
constexpr int Users = 20;
constexpr int Rounds = 3;
constexpr double FirstDate = 43800;   // 2019-12-01

// These three arrays run in parallel: entry c describes grid column c and, on the peer's side,
// sheet column c. Both loops over them stop at 8, so a new column needs an entry in each array and
// a change to both loops. The record's ninth field, l_id, is not listed.
const char* const FieldNames[] = {"l_ztbh", "d_qhrq", "l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc", "VC_MAKER", "d_sjc"};
const char* const Titles[] = {"账套", "切换日期", "当日财务完成", "理财产品切换凭证是否做完", "切换完成", "撤销完成", "修改人", "修改时间"};
const int Widths[] = {200, 80, 100, 150, 80, 80, 60, 120};

// The values of row I, the same for both sides.
int AccountSetOf(int i) { return 1 + i % AccountSets; }
// Bit number FLAG of the row number: row 5 (binary 0101) gives 1, 0, 1, 0 for flags 0 to 3.
int FlagOf(int i, int flag) { return (i >> flag) & 1; }
// 7 and 20 share no factor, so any 20 rows in a row name each user once: 0, 7, 14, 1, 8 and so on.
int UserOf(int i) { return (i * 7) % Users; }
double DateOf(int i) { return FirstDate + i % 1500; }
// Adds the row's minute of the day as a fraction: row 720 gets day 44520 plus 0.5, which is noon.
double ChangedOf(int i) { return DateOf(i) + (i % 1440) / 1440.0; }
QString AccountSetWord(int id) { return QStringLiteral("%1 理财账套%1").arg(id); }
// Padded to two digits, as in "u07". The same function fills VC_MAKER and the key list of its
// column, so the keys match the records.
QString UserCode(int user) { return QStringLiteral("u%1").arg(user, 2, 10, QLatin1Char('0')); }
QString UserWord(int user) { return QStringLiteral("用户%1").arg(user, 2, 10, QLatin1Char('0')); }
const QString FlagWords[] = {QStringLiteral("未完成"), QStringLiteral("已完成")};

std::shared_ptr<Recordset> BuildRecords()
{
    RecordsetBuilder builder;
    AddSwitchRecordFields(builder, adDate);
    std::vector<QString> users;
    for (int user = 0; user < Users; ++user)
        users.push_back(UserCode(user));
    // The values follow the field order of AddSwitchRecordFields. The ids rise strictly, since i *
    // 7 gains 7 a row while i % 5 drops by at most 4: rows 4 and 5 get 500032 and 500035.
    for (int i = 0; i < RowCount; ++i)
        builder.AppendRow({Variant(500000 + i * 7 + i % 5), Variant(AccountSetOf(i)), Variant::FromDateTime(DateOf(i)), Variant(FlagOf(i, 0)),
                           Variant(FlagOf(i, 1)), Variant(FlagOf(i, 2)), Variant(FlagOf(i, 3)), Variant(users[UserOf(i)]),
                           Variant::FromDateTime(ChangedOf(i))});
    return builder.Finish();
}

// The switch-record list as the workspace shows it, bound to the loaded records.
struct SwitchList {
    // Members are destroyed in reverse order, so the export and the grid go before the source and
    // the data set whose addresses they were given.
    TADODataSet DataSet;
    TDataSource Source;
    TDBGridEh Grid;
    TRepExportExcel Export;

    // Sets up the columns and the links from export to grid to source to data set. The data set
    // has no records yet; MemoryRatio loads them later, so that it can measure what they add.
    SwitchList()
    {
        QStringList accountKeys, accountWords, userKeys, userWords;
        for (int id = 1; id <= AccountSets; ++id) {
            accountKeys << QString::number(id);
            accountWords << AccountSetWord(id);
        }
        for (int user = 0; user < Users; ++user) {
            userKeys << UserCode(user);
            userWords << UserWord(user);
        }
        for (int c = 0; c < 8; ++c) {
            TColumnEh* column = Grid.Columns()->Add();
            column->SetFieldName(QString::fromUtf8(FieldNames[c]));
            column->Title()->SetCaption(QString::fromUtf8(Titles[c]));
            column->SetWidth(Widths[c]);
            // Columns 2 to 5 are the four flags; key "0" or "1" stands at the same position as its
            // word.
            if (c >= 2 && c <= 5) {
                column->SetKeyList({QStringLiteral("0"), QStringLiteral("1")});
                column->SetPickList({FlagWords[0], FlagWords[1]});
            }
        }
        Grid.Columns()->Items(0)->SetKeyList(accountKeys);
        Grid.Columns()->Items(0)->SetPickList(accountWords);
        Grid.Columns()->Items(6)->SetKeyList(userKeys);
        Grid.Columns()->Items(6)->SetPickList(userWords);
        Grid.SetFrozenCols(2);
        Grid.SetDataSource(&Source);
        Source.SetDataSet(&DataSet);
        Export.SetGrid(&Grid);
        Export.SetTitle(QStringLiteral("理财产品资管新规分类核算切换"));
        Export.SetSheetName(QStringLiteral("理财产品资管新规分类核算切换"));
        Export.SetExportTitles(true);
    }
};

// Registered benchmarks are plain functions and carry no state of their own, so they reach main's
// local objects through these two pointers. Main sets both before anything uses them.
SwitchList* List = nullptr;
QTemporaryDir* Folder = nullptr;

// The peer's cells, prepared before it is timed: per row the word or number of each column.
struct PeerCells {
    std::vector<std::string> AccountWords, UserWords, FlagWords, Titles;
};

const PeerCells& Peer()
{
    // Built on the first call and kept. Main makes that call before MemoryRatio, so these strings
    // are already in its starting figure and their making is not timed.
    static const PeerCells cells = [] {
        PeerCells prepared;
        for (int id = 1; id <= AccountSets; ++id)
            prepared.AccountWords.push_back(AccountSetWord(id).toStdString());
        for (int user = 0; user < Users; ++user)
            prepared.UserWords.push_back(UserWord(user).toStdString());
        for (const QString& word : FlagWords)
            prepared.FlagWords.push_back(word.toStdString());
        for (const char* title : Titles)
            prepared.Titles.emplace_back(title);
        return prepared;
    }();
    return cells;
}

// Exports the records that MemoryRatio left in the list, so MemoryRatio has to run first. The file
// is removed after the loop, outside the timed part.
void BM_ExportXlsx(benchmark::State& state)
{
    const QString path = Folder->filePath(QStringLiteral("ours.xlsx"));
    for (auto _ : state)
        List->Export.ExportToFile(path);
    QFile::remove(path);
}

void BM_LibxlsxwriterDirect(benchmark::State& state)
{
    const std::string path = Folder->filePath(QStringLiteral("peer.xlsx")).toStdString();
    const std::string tmpdir = QDir::tempPath().toStdString();
    const PeerCells& cells = Peer();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and puts finished rows
        // into a temporary file, so cells have to be written row by row from the top: titles
        // first, then the records in order.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmpdir.c_str());
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "理财产品资管新规分类核算切换");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format* day = workbook_add_format(book);
        format_set_num_format(day, "yyyy-mm-dd");
        lxw_format* dayTime = workbook_add_format(book);
        format_set_num_format(dayTime, "yyyy-mm-dd hh:mm:ss");
        for (int c = 0; c < 8; ++c) {
            worksheet_set_column_pixels(sheet, c, c, Widths[c], nullptr);
            worksheet_write_string(sheet, 0, c, cells.Titles[c].c_str(), bold);
        }
        worksheet_freeze_panes(sheet, 1, 2);
        for (int i = 0; i < RowCount; ++i) {
            // Row 0 holds the titles, so record i goes to row i + 1.
            const lxw_row_t row = static_cast<lxw_row_t>(i + 1);
            // Account sets count from 1 but the prepared words from 0, hence the minus 1.
            worksheet_write_string(sheet, row, 0, cells.AccountWords[AccountSetOf(i) - 1].c_str(), nullptr);
            worksheet_write_number(sheet, row, 1, DateOf(i), day);
            for (int flag = 0; flag < 4; ++flag)
                worksheet_write_string(sheet, row, 2 + flag, cells.FlagWords[FlagOf(i, flag)].c_str(), nullptr);
            worksheet_write_string(sheet, row, 6, cells.UserWords[UserOf(i)].c_str(), nullptr);
            worksheet_write_number(sheet, row, 7, ChangedOf(i), dayTime);
        }
        // Closing puts the file together and frees the book with its formats, so it belongs to the
        // timed work. An error here makes the printed ratio "n/a".
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter could not write the file");
    }
    QFile::remove(QString::fromStdString(path));
}

// The highest resident memory while WORK runs, sampled every millisecond and also read from
// the kernel's high-water mark (reset before, where the kernel allows it).
size_t PeakResidentDuring(const std::function<void()>& work)
{
    const bool resetWorks = ResetPeakResident();
    std::atomic<bool> done{false};
    // Starting from the present size gives a valid figure even if the work ends before the
    // sampler's first turn.
    std::atomic<size_t> sampled{ResidentBytes()};
    std::thread sampler([&] {
        while (!done.load()) {
            const size_t now = ResidentBytes();
            // Only this thread writes the value while the work runs, so a separate load and store
            // lose no update.
            if (now > sampled.load())
                sampled.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done = true;
    // The thread uses this function's locals by reference, so it has to end before the result is
    // read and they go away.
    sampler.join();
    size_t peak = sampled.load();
    // Without a reset the kernel's mark covers the whole life of the process, building the records
    // included, and would overstate the peak.
    if (resetWorks)
        peak = std::max(peak, PeakResidentBytes());
    return peak;
}

// Memory of the loaded records (what loading them added) and the peak growth of one export
// over the same starting point.
double MemoryRatio()
{
    // The three readings depend on their order: before the records, with the records loaded, then
    // the peak of the export. The first two hand freed pages back, so what only the building
    // needed is not counted as record memory.
    const size_t before = SettledResidentBytes();
    List->DataSet.SetRecordset(BuildRecords());
    const size_t loaded = SettledResidentBytes();
    const QString path = Folder->filePath(QStringLiteral("memory.xlsx"));
    const size_t peak = PeakResidentDuring([&] { List->Export.ExportToFile(path); });
    QFile::remove(path);
    std::printf("record set: %.1f MB resident; export peak: %.1f MB above the same start\n",
                (loaded - before) / 1048576.0, (peak - before) / 1048576.0);
    // The records count on both sides, so an export needing no extra memory would give 1. With 50
    // MB before, 150 MB loaded and a peak of 190 MB, the answer is 140 / 100 = 1.4.
    return static_cast<double>(peak - before) / static_cast<double>(loaded - before);
}

void RegisterBenchmarks()
{
    // One iteration makes each round a single export, and the reporter keeps the fastest of the
    // three rounds. Wall-clock time also counts waiting for the disk and work on other threads.
    RegisterRounds(Rounds, {{"BM_ExportXlsx", BM_ExportXlsx}, {"BM_LibxlsxwriterDirect", BM_LibxlsxwriterDirect}},
                   [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime(); });
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication chooses its platform when constructed, so this comes first. It lets the bench
    // run without a display, while a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = &folder;
    SwitchList list;
    List = &list;
    Peer();

    // Has to come before the benchmarks, which export the records it loads.
    const double memory = MemoryRatio();
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"export_xlsx_1m_vs_libxlsxwriter", "BM_ExportXlsx", "BM_LibxlsxwriterDirect"}},
                                   RegisterBenchmarks, {{"export_peak_memory_vs_dataset", memory}});
}
