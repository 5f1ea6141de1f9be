// The list frame: a title click that sorts 1,000,000 rows and keeps the current record,
// against the data layer's bare sort of the same rows; and RefreshList repositioning on a node
// ID in 1,000,000 rows against 1,000 rows, with the same data set handed back (no reload).
// Prints "ratio title_sort_vs_dataset_sort VALUE" and "ratio refresh_reposition_1m_vs_1k VALUE".
#include "Base_ListFrame.h"

#include "BenchRatios.h"
#include "RecordsetBuilder.h"
#include "SwitchRecordFields.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TForm.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kLarge = 1'000'000;
constexpr int kSmall = 1'000;
constexpr int kRounds = 3;

// The key of row ROW (1-based): spread over seven times the row count, never 1..N.
int KeyOf(int row)
{
    return 500000 + row * 7 + row % 5;
}

// Switch records: nine fields, l_id the key (spread), d_qhrq dates in a scattered order,
// Chinese makers' names.
std::shared_ptr<Recordset> BuildRows(int rows)
{
    RecordsetBuilder builder;
    AddSwitchRecordFields(builder, adDBTimeStamp);
    const QString makers[] = {QStringLiteral("系统管理员"), QStringLiteral("张会计"), QStringLiteral("李复核")};
    for (int row = 1; row <= rows; ++row) {
        const double day = 43800 + (row * 7919) % 3650;
        builder.AppendRow({Variant(KeyOf(row)), Variant(row % 50 + 1), Variant::FromDateTime(day), Variant(row % 2),
                           Variant((row / 2) % 2), Variant((row / 3) % 2), Variant(0), Variant(makers[row % 3]),
                           Variant::FromDateTime(day + (row % 1440) / 1440.0)});
    }
    return builder.Finish();
}

const std::shared_ptr<Recordset>& Rows(int count)
{
    static std::map<int, std::shared_ptr<Recordset>> built;
    auto& rows = built[count];
    if (!rows)
        rows = BuildRows(count);
    return rows;
}

// A shown form with one frame whose OnRefresh hands back `dataSet` as it is.
struct FrameOnForm {
    explicit FrameOnForm(TADODataSet* dataSet)
    {
        Frame = new TBaseListFrame(&Form);
        auto* layout = new QVBoxLayout(&Form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Frame);
        for (const char* name : {"l_ztbh", "d_qhrq", "l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc", "VC_MAKER", "d_sjc"})
            Frame->ApplyColumnSpec(Frame->ColumnByFieldName(QString::fromLatin1(name), true), QStringLiteral("width=90"));
        Frame->SetLookField(QStringLiteral("l_id"));
        Frame->SetOnRefresh(TRefreshEvent(&Form, [dataSet](TDataSet*& d) { d = dataSet; }));
        Frame->RefreshList(Variant::Null());
        Frame->SetSortEnabled(true);
        Form.resize(500, 400);
        Form.show();
        if (!QTest::qWaitForWindowExposed(&Form))
            std::fprintf(stderr, "the form was not exposed\n");
    }

    QPoint TitleCenter(int column) const
    {
        TDBGridEh* grid = Frame->DBGridEh1;
        return grid->CellRect(TGridCoord{column + grid->IndicatorOffset(), 0}).center();
    }

    TForm Form;
    TBaseListFrame* Frame;
};

void BM_TitleSort(benchmark::State& state)
{
    TADODataSet dataSet;
    dataSet.SetRecordset(Rows(kLarge));
    FrameOnForm host(&dataSet);
    dataSet.SetRecNo(kLarge / 2);
    dataSet.Locate(QStringLiteral("l_id"), Variant(KeyOf(kLarge / 2)));   // builds the key index
    const int expected = dataSet.FieldByName(QStringLiteral("l_id"))->AsInteger();
    QWidget* titles = host.Frame->DBGridEh1->viewport();
    const QPoint title = host.TitleCenter(1);   // the switch date
    for (auto _ : state)
        QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, title);
    if (dataSet.FieldByName(QStringLiteral("l_id"))->AsInteger() != expected)
        state.SkipWithError("the current record moved");
}

void BM_DataSetSort(benchmark::State& state)
{
    TADODataSet dataSet;
    dataSet.SetRecordset(Rows(kLarge));
    bool ascending = true;
    for (auto _ : state) {
        dataSet.SetSort(ascending ? QStringLiteral("d_qhrq ASC") : QStringLiteral("d_qhrq DESC"));
        ascending = !ascending;
    }
}

// One RefreshList with a node ID per iteration, the keys spread over the whole list.
void RefreshReposition(benchmark::State& state, int rows)
{
    TADODataSet dataSet;
    dataSet.SetRecordset(Rows(rows));
    FrameOnForm host(&dataSet);
    dataSet.SetSort(QStringLiteral("d_qhrq ASC"));
    host.Frame->RefreshList(Variant(KeyOf(1)));   // builds the key index
    const int step = rows / 997;
    int row = 1;
    for (auto _ : state) {
        row = (row + step * 31) % rows + 1;
        host.Frame->RefreshList(Variant(KeyOf(row)));
    }
    if (dataSet.FieldByName(QStringLiteral("l_id"))->AsInteger() != KeyOf(row))
        state.SkipWithError("not positioned on the node ID");
}

void BM_RefreshReposition1M(benchmark::State& state) { RefreshReposition(state, kLarge); }
void BM_RefreshReposition1K(benchmark::State& state) { RefreshReposition(state, kSmall); }

// The two sides of each goal take turns, round after round.
void RegisterBenchmarks()
{
    Rows(kLarge);   // build the data before anything is measured
    Rows(kSmall);
    RegisterRounds(kRounds, {{"BM_TitleSort", BM_TitleSort}, {"BM_DataSetSort", BM_DataSetSort}},
                   [](benchmark::internal::Benchmark* b) { b->Iterations(4)->Unit(benchmark::kMillisecond); });
    RegisterRounds(kRounds,
                   {{"BM_RefreshReposition1M", BM_RefreshReposition1M}, {"BM_RefreshReposition1K", BM_RefreshReposition1K}},
                   [](benchmark::internal::Benchmark* b) { b->MinTime(0.2); });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"title_sort_vs_dataset_sort", "BM_TitleSort", "BM_DataSetSort"},
                                    {"refresh_reposition_1m_vs_1k", "BM_RefreshReposition1M", "BM_RefreshReposition1K"}},
                                   RegisterBenchmarks);
}
