// The list frame's behaviours at scale: select all, the selection after a reload, a Shift+click
// range, painting with a large selection, and a find without match; each against its peer,
// measured in the same run. The last lines are "ratio NAME VALUE".
#include "Base_ListFrame.h"
#include "vqFindDialog.h"

#include "RecordsetBuilder.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "VariantList.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr int Million = 1000000;
constexpr int HundredThousand = 100000;

// The rows of the benchmarks: l_id 1..count, vc_name "名称<i>", VC_MAKER "u<i % 8>" (shown through
// a value list), n_je i * 1.25 shown as "#,##0.00".
std::shared_ptr<Recordset> BuildRows(int count)
{
    RecordsetBuilder builder;
    builder.AddField("l_id", adInteger);
    builder.AddField("vc_name", adVarWChar);
    builder.AddField("VC_MAKER", adVarWChar);
    builder.AddField("n_je", adNumeric, 2, 18);
    for (int i = 1; i <= count; ++i)
        builder.AppendRow({Variant(i), Variant(QStringLiteral("名称%1").arg(i)), Variant(QStringLiteral("u%1").arg(i % 8)),
                           Variant(i * 1.25)});
    return builder.Finish();
}

const QStringList MakerKeys = {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7"};
const QStringList MakerNames = {"张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"};

// A shown list frame over `count` rows, with the columns vc_name, VC_MAKER (value list), n_je.
class BenchFrame {
public:
    explicit BenchFrame(int count) : Rows(BuildRows(count))
    {
        Frame.resize(600, 500);
        Frame.SetLookField("l_id");
        Frame.SetOnRefresh(TRefreshEvent([this](TDataSet*& D) {
            DataSet.SetRecordset(Rows);
            if (TField* amount = DataSet.FindField("n_je"))
                amount->SetDisplayFormat("#,##0.00");
            D = &DataSet;
        }));
        Frame.ApplyColumnSpec(Frame.ColumnByFieldName("vc_name", true), "width=120;title=名称");
        TColumnEh* maker = Frame.ColumnByFieldName("VC_MAKER", true);
        Frame.ApplyColumnSpec(maker, "width=80;title=修改人");
        maker->SetKeyList(MakerKeys);
        maker->SetPickList(MakerNames);
        Frame.ApplyColumnSpec(Frame.ColumnByFieldName("n_je", true), "width=120;title=金额");
        Frame.RefreshFrame();
        Frame.show();
        QApplication::processEvents();
    }

    TColumnEh* Column(const QString& field) { return Frame.ColumnByFieldName(field, false); }
    // A point inside a data cell of the name column.
    QPoint DataCellPoint()
    {
        TDBGridEh* grid = Frame.DBGridEh1;
        const int x = Column("vc_name")->Index() + grid->IndicatorOffset();
        return grid->CellRect(TGridCoord{x, grid->TitleOffset()}).center();
    }

    std::shared_ptr<Recordset> Rows;
    TADODataSet DataSet;
    TBaseListFrame Frame;
};

// Made on first use and freed before the application object goes.
std::unique_ptr<BenchFrame> TheMillionFrame;

BenchFrame& MillionFrame()
{
    if (!TheMillionFrame)
        TheMillionFrame = std::make_unique<BenchFrame>(Million);
    return *TheMillionFrame;
}

std::vector<Variant> Keys(int from, int count)
{
    std::vector<Variant> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys.emplace_back(from + i);
    return keys;
}

// ---- Select all ----

void BM_SelectAll1M(benchmark::State& state)
{
    BenchFrame& b = MillionFrame();
    b.Frame.SetMultiSelect(true);
    TColumnEh* select = b.Column("_Select");
    for (auto _ : state) {
        b.Frame.Selection()->Clear();
        b.Frame.GridTitleClick(select);   // all
        benchmark::DoNotOptimize(b.Frame.Selection()->Count());
    }
    if (b.Frame.Selection()->Count() != Million)
        state.SkipWithError("select all did not select every record");
    b.Frame.SetMultiSelect(false);
}

void BM_SelectAll1MPeer(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<Variant> list;
        std::unordered_set<Variant> index;
        for (int i = 1; i <= Million; ++i) {
            Variant key(i);
            index.insert(key);
            list.push_back(std::move(key));
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(index.size());
    }
}

// ---- The selection after a reload ----

void BM_ValidateSelection100kOf1M(benchmark::State& state)
{
    BenchFrame& b = MillionFrame();
    b.Frame.SetMultiSelect(true);
    const std::vector<Variant> selected = Keys(400001, HundredThousand);
    for (auto _ : state) {
        state.PauseTiming();
        // A reloaded record set: new rows, whose key index is built on first use.
        b.DataSet.SetRecordset(BuildRows(Million));
        b.Frame.Selection()->Clear();
        for (const Variant& key : selected)
            b.Frame.Selection()->Add(key);
        b.DataSet.DisableControls();
        state.ResumeTiming();
        b.Frame.ValidateSelection();
        state.PauseTiming();
        b.DataSet.EnableControls();
        state.ResumeTiming();
    }
    if (b.Frame.Selection()->Count() != HundredThousand)
        state.SkipWithError("validation dropped node IDs that are there");
    b.DataSet.SetRecordset(b.Rows);
    b.Frame.SetMultiSelect(false);
}

// The peer indexes the keys as plain integers, the cheapest form they have.
void BM_ValidateSelection100kOf1MPeer(benchmark::State& state)
{
    std::vector<int64_t> rows;
    for (int i = 1; i <= Million; ++i)
        rows.push_back(i);
    std::vector<int64_t> selected;
    for (int i = 0; i < HundredThousand; ++i)
        selected.push_back(400001 + i);
    for (auto _ : state) {
        std::unordered_set<int64_t> index(rows.begin(), rows.end());
        int found = 0;
        for (const int64_t key : selected)
            found += index.count(key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

// ---- Shift+click range ----

void BM_ShiftRange100k(benchmark::State& state)
{
    BenchFrame& b = MillionFrame();
    b.Frame.SetMultiSelect(true);
    const QPoint point = b.DataCellPoint();
    b.DataSet.SetRecNo(300001);
    b.Frame.GridMouseDown(b.Frame.DBGridEh1, mbLeft, ssCtrl | ssLeft, point.x(), point.y());   // the anchor
    b.DataSet.SetRecNo(400000);
    for (auto _ : state) {
        b.Frame.GridMouseDown(b.Frame.DBGridEh1, mbLeft, ssShift | ssLeft, point.x(), point.y());
        benchmark::DoNotOptimize(b.Frame.Selection()->Count());
    }
    if (b.Frame.Selection()->Count() != HundredThousand)
        state.SkipWithError("the range is not 100,000 records");
    b.Frame.SetMultiSelect(false);
}

void BM_ShiftRange100kPeer(benchmark::State& state)
{
    const std::vector<Variant> keys = Keys(300001, HundredThousand);
    for (auto _ : state) {
        std::unordered_set<Variant> set;
        for (const Variant& key : keys)
            set.insert(key);
        benchmark::DoNotOptimize(set.size());
    }
}

// ---- Painting one screen ----

void PaintScreen(benchmark::State& state, bool selected)
{
    BenchFrame& b = MillionFrame();
    b.Frame.SetMultiSelect(true);
    b.Frame.Selection()->Clear();
    if (selected)
        for (int i = 1; i <= HundredThousand; ++i)
            b.Frame.Selection()->Add(Variant(i * 7));   // rows 7, 14, ... across the list, some on screen
    b.DataSet.First();
    QWidget* viewport = b.Frame.DBGridEh1->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    b.Frame.SetMultiSelect(false);
}

void BM_GridPaint100kSelected(benchmark::State& state)
{
    PaintScreen(state, true);
}

void BM_GridPaintNoneSelected(benchmark::State& state)
{
    PaintScreen(state, false);
}

// ---- Find without match ----

void BM_Find1MNoMatch(benchmark::State& state)
{
    BenchFrame& b = MillionFrame();
    b.DataSet.First();
    TvqFindDialog dialog(&b.Frame);
    dialog.AddScope(FindScopeAll, FindScopeAllCaption);
    dialog.SetScopeValue(FindScopeAll);
    dialog.FindEdit()->setText("无此文字");
    for (auto _ : state) {
        b.Frame.DoFind(&dialog);
        benchmark::DoNotOptimize(b.DataSet.RecNo());
    }
    if (b.DataSet.RecNo() != 1)
        state.SkipWithError("the find moved although nothing matches");
}

void BM_Find1MNoMatchPeer(benchmark::State& state)
{
    BenchFrame& b = MillionFrame();
    // The texts the find looks at, rendered in advance: name, maker's name, amount as shown and
    // as its plain value.
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<size_t>(Million) * 4);
    TDataSet& data = b.DataSet;
    TField* name = data.FieldByName("vc_name");
    TField* maker = data.FieldByName("VC_MAKER");
    TField* amount = data.FieldByName("n_je");
    for (data.First(); !data.Eof(); data.Next()) {
        texts.push_back(name->DisplayText().toStdU16String());
        texts.push_back(MakerNames[MakerKeys.indexOf(maker->AsString())].toStdU16String());
        texts.push_back(amount->DisplayText().toStdU16String());
        texts.push_back(amount->AsString().toStdU16String());
    }
    data.First();
    const std::u16string needle = QStringLiteral("无此文字").toStdU16String();
    for (auto _ : state) {
        size_t hits = 0;
        for (const std::u16string& text : texts)
            hits += std::u16string_view(text).find(needle) != std::u16string_view::npos;
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK(BM_SelectAll1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll1MPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateSelection100kOf1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateSelection100kOf1MPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftRange100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftRange100kPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPaint100kSelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridPaintNoneSelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Find1MNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find1MNoMatchPeer)->Unit(benchmark::kMillisecond);

// Collects each benchmark's time per iteration, for the ratios at the end (with repetitions,
// the median).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                Times[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> Times;
};

void PrintRatio(const RatioReporter& reporter, const char* name, const std::string& ours, const std::string& peer)
{
    const auto o = reporter.Times.find(ours);
    const auto p = reporter.Times.find(peer);
    if (o == reporter.Times.end() || p == reporter.Times.end() || p->second <= 0) {
        std::printf("ratio %s n/a\n", name);
        return;
    }
    std::printf("ratio %s %.3f\n", name, o->second / p->second);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "select_all_1m_vs_unordered_set", "BM_SelectAll1M", "BM_SelectAll1MPeer");
    PrintRatio(reporter, "validate_selection_100k_of_1m_vs_hash", "BM_ValidateSelection100kOf1M",
               "BM_ValidateSelection100kOf1MPeer");
    PrintRatio(reporter, "shift_range_100k_vs_hash", "BM_ShiftRange100k", "BM_ShiftRange100kPeer");
    PrintRatio(reporter, "grid_paint_100k_selected_vs_none", "BM_GridPaint100kSelected", "BM_GridPaintNoneSelected");
    PrintRatio(reporter, "find_1m_no_match_vs_string_scan", "BM_Find1MNoMatch", "BM_Find1MNoMatchPeer");
    TheMillionFrame.reset();
    benchmark::Shutdown();
    return 0;
}
