// The data grid: painting one screen (40 rows, eight columns with value lists, rendered to an
// offscreen image) of a 1,000,000-record data set against the same screen of a 100-record one.
// The two take turns, round after round; each side's fastest round counts. Prints
// "ratio grid_paint_1m_vs_100_rows VALUE" after the run.
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "BenchRatios.h"
#include "RecordsetBuilder.h"
#include "SwitchRecordFields.h"
#include "TADODataSet.h"
#include "TDataSet.h"
#include "TDataSource.h"

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kVisibleRows = 40;
constexpr int kRounds = 3;
// BuildSwitchRecords takes codes modulo this count and the constructor lists the same range, so
// every account set in the data, 1 to 50, has a word in its column's pick list. kUsers ties the
// makers u0 to u29 together the same way.
constexpr int kAccountSets = 50;
constexpr int kUsers = 30;

// Switch records: account set, switch date, four 0/1 flags, maker, change time.
std::shared_ptr<Recordset> BuildSwitchRecords(int rows)
{
    RecordsetBuilder builder;
    AddSwitchRecordFields(builder, adDBTimeStamp);
    const double firstDay = 43800;   // December 2019
    for (int row = 0; row < rows; ++row) {
        // The values must stand in the order in which AddSwitchRecordFields adds the fields. The
        // key rises by 8, or by 3 where row % 5 wraps: row 4 gives 500032, row 5 gives 500035, so
        // keys are unique and leave gaps.
        builder.AppendRow({Variant(500000 + row * 7 + row % 5), Variant(row % kAccountSets + 1),
                           Variant::FromDateTime(firstDay + row % 3650), Variant(row % 2), Variant((row / 2) % 2),
                           Variant((row / 3) % 2), Variant((row / 5) % 2),
                           Variant(QStringLiteral("u%1").arg(row % kUsers)),
                           Variant::FromDateTime(firstDay + row % 3650 + 0.5)});
    }
    return builder.Finish();
}

// Replaces %1 with first, first + 1 and so on; a count of 0 gives an empty list. Key and pick
// lists pair up by position, so both calls for a column need the same first and count.
QStringList Numbered(const QString& pattern, int first, int count)
{
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << pattern.arg(i);
    return list;
}

// One grid as the switch-record list configures it, with the list's cell colouring.
struct GridScreen {
    explicit GridScreen(int rows)
    {
        DataSet.SetRecordset(BuildSwitchRecords(rows));
        Source.SetDataSet(&DataSet);
        Grid.SetDataSource(&Source);
        Grid.SetRowHeight(18);
        Grid.SetOptionsEh(dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
        const QStringList flagKeys{"0", "1"};
        const QStringList flagPicks{QStringLiteral("未完成"), QStringLiteral("已完成")};
        struct ColumnSetup {
            const char* field;
            const char* title;
            int width;
        };
        const ColumnSetup setups[] = {{"l_ztbh", "账套", 200},       {"d_qhrq", "切换日期", 80},
                              {"l_drzwwc", "当日财务完成", 100}, {"l_lccpqhpzwc", "理财产品切换凭证是否做完", 150},
                              {"l_qhwc", "切换完成", 80},    {"l_cxwc", "撤销完成", 80},
                              {"VC_MAKER", "修改人", 60},    {"d_sjc", "修改时间", 120}};
        for (const ColumnSetup& setup : setups) {
            TColumnEh* column = Grid.Columns()->Add();
            column->SetFieldName(setup.field);
            column->Title()->SetCaption(QString::fromUtf8(setup.title));
            column->Title()->SetAlignment(taCenter);
            column->SetWidth(setup.width);
            const QString field = setup.field;
            // Takes every l_ field but the account set as a 0/1 flag; an l_ column with other
            // values needs its own case ahead of this one. The two date columns match no branch
            // and get no lists.
            if (field.startsWith("l_") && field != "l_ztbh") {
                column->SetKeyList(flagKeys);
                column->SetPickList(flagPicks);
            } else if (field == "l_ztbh") {
                column->SetKeyList(Numbered("%1", 1, kAccountSets));
                column->SetPickList(Numbered(QStringLiteral("账套%1"), 1, kAccountSets));
            } else if (field == "VC_MAKER") {
                column->SetKeyList(Numbered("u%1", 0, kUsers));
                column->SetPickList(Numbered(QStringLiteral("用户%1"), 0, kUsers));
            }
        }
        Grid.SetFrozenCols(2);
        // The handler captures this, so a GridScreen must stay at its address. The stripe follows
        // the data set's current record number at the time of the call, and the selected colour
        // goes before it.
        Grid.SetOnGetCellParams(TGetCellParamsEvent(
            [this](QObject*, TColumnEh*, QFont&, QColor& fontColor, QColor& background, TGridDrawState state) {
                background = (state & gdSelected) ? QColor(223, 232, 246)
                             : DataSet.RecNo() % 2 == 0 ? QColor(245, 255, 240)
                                                        : QColor(255, 255, 255);
                fontColor = Qt::black;
            }));
        Grid.resize(1000, 400);
        Grid.show();
        // Size the viewport to exactly the visible rows (scroll bars settle as the size changes).
        const int wanted = Grid.TitleRowHeight() + 1 + kVisibleRows * (Grid.RowHeight() + 1);
        // Each try adds the viewport's shortfall to the outer height, then lets events run so the
        // new layout counts. After three tries a mismatch is left for CheckScreen to catch.
        for (int attempt = 0; attempt < 3 && Grid.viewport()->height() != wanted; ++attempt) {
            Grid.resize(1000, Grid.height() + wanted - Grid.viewport()->height());
            QApplication::processEvents();
        }
        // Starts in the middle: record 500001 of 1,000,000 or 51 of 100.
        DataSet.SetRecNo(rows / 2 + 1);
        // Allocated once the size is final, so Paint reuses it and measures no allocation.
        Image = QImage(Grid.size(), QImage::Format_ARGB32_Premultiplied);
    }

    void Paint()
    {
        Grid.render(&Image);
        benchmark::DoNotOptimize(Image.constBits());
    }

    // The grid refers to the source and the source to the data set; members are destroyed in
    // reverse order, so this order lets the grid go first.
    TADODataSet DataSet;
    TDataSource Source;
    TDBGridEh Grid;
    QImage Image;
};

// Made in main, after the application object, and freed before it.
std::unique_ptr<GridScreen> LargeScreen;
std::unique_ptr<GridScreen> SmallScreen;

GridScreen& Large() { return *LargeScreen; }
GridScreen& Small() { return *SmallScreen; }

void CheckScreen(benchmark::State& state, GridScreen& screen)
{
    // After SkipWithError the caller's timing loop runs no iterations, so no return value is
    // needed.
    if (screen.Grid.Layout().ShownRecordRows() != kVisibleRows)
        state.SkipWithError("the grid does not show the expected rows");
}

void BM_GridPaint1M(benchmark::State& state)
{
    CheckScreen(state, Large());
    for (auto _ : state)
        Large().Paint();
}

void BM_GridPaint100(benchmark::State& state)
{
    CheckScreen(state, Small());
    for (auto _ : state)
        Small().Paint();
}

void RegisterBenchmarks()
{
    LargeScreen = std::make_unique<GridScreen>(1000000);   // build the data before anything is measured
    // 100 records still fill all 40 rows, so both sides paint equally full screens.
    SmallScreen = std::make_unique<GridScreen>(100);
    RegisterRounds(kRounds, {{"BM_GridPaint1M", BM_GridPaint1M}, {"BM_GridPaint100", BM_GridPaint100}},
                   [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->MinTime(0.3); });
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = RunBenchmarksWithRatios(
        argc, argv, {{"grid_paint_1m_vs_100_rows", "BM_GridPaint1M", "BM_GridPaint100"}}, RegisterBenchmarks);
    // Left to static destruction, the widgets would outlive app, which ends with main.
    LargeScreen.reset();
    SmallScreen.reset();
    return status;
}
