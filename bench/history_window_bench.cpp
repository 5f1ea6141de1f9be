// Opening the audit trail's window on 100,000 trail rows of the reference server (the business
// method with its replay check, the record set, binding, newest first, the first paint of the
// window) against opening the switch-record list on 100,000 switch records of the same
// database (the list made, loaded and painted once), in alternating rounds, each opening from
// nothing. Prints "ratio history_window_100k_vs_switch_list_100k VALUE" after the run.
//
// The trail is made of real rows: four checks of each of 25,000 switch records, appended as a
// step appends them, with each record as it stands, so that the trail replays and the window's
// line says it holds.
#include "BenchRatios.h"

#include "AuditTrail.h"
#include "Base_ListFrame.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "MessageBoxService.h"
#include "OpenStorage.h"
#include "ServerConnection.h"
#include "Statement.h"
#include "Storage.h"
#include "TADODataSet.h"
#include "TForm.h"
#include "vqHistoryForm.h"
#include "vqHistoryFrame.h"
#include "vqQuorvantelixFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int RowCount = 100000;
constexpr int ChecksPerRecord = 4;
constexpr int TrailRecords = RowCount / ChecksPerRecord;
constexpr int AccountSet = vqserver::Demo::SwitchAccountSet;
constexpr int FirstAddedDay = vqserver::Demo::SwitchDay + 10;   // after the demonstration's own records
constexpr int Rounds = 5;
const QString ListRequest = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");
const QString TrailHolds = QStringLiteral("轨迹核对：一致");

// The demonstration database in a temporary folder: account set 12 with RowCount switch records
// (one a day, spread flags, two makers) and a trail of RowCount rows, installed as the host's
// server connection.
class BenchServer {
public:
    BenchServer()
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        qunsetenv("VQ_PARAM_KEY");
        qputenv("VQ_PARAM_KEY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("param.key"))));
        const QString path = FDir.filePath(QStringLiteral("bench.sqlite"));
        vqserver::Demo::CreateDemoDatabase(path);
        Fill(path);
        FConnection = std::make_unique<EmbeddedServerConnection>(path, vqserver::Demo::AdminUser);
        SetServerConnection(FConnection.get());
    }
    ~BenchServer() { SetServerConnection(nullptr); }

private:
    static void Fill(const QString& path)
    {
        vqserver::BusinessServer server(vqserver::OpenStorage(path));
        server.InWriteTransaction([&server] {
            vqserver::Storage& db = server.Database();
            const int64_t present =
                db.Prepare("SELECT COUNT(*) FROM switch_records WHERE l_ztbh = ?1").Bind(1, AccountSet).ScalarInt64().value_or(0);
            db.Prepare("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?2) "
                       "INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc) "
                       "SELECT ?1, ?3 + i, 1, i % 2, i % 3 = 0, i % 5 = 0, CASE i % 4 WHEN 0 THEN '3' ELSE '1' END, "
                       "?3 + i + (i % 1440) / 1440.0 FROM n")
                .Bind(1, AccountSet)
                .Bind(2, RowCount - present)
                .Bind(3, FirstAddedDay)
                .Run();
            AppendTrail(db);
        });
    }

    // Checks as the switch steps append them: each record as it stands before and after, the
    // users, methods, answers and messages of the demonstration's steps.
    static void AppendTrail(vqserver::Storage& db)
    {
        vqserver::AuditTrail trail(db);
        const QString methods[] = {QStringLiteral("LCCP_DRZWWC_JY"), QStringLiteral("LCCP_QRQH_JY"),
                                   QStringLiteral("LCCP_CXQH_JY"), QStringLiteral("LCCP_QRQH_ZX")};
        const int codes[] = {0, -9, 0, -5};
        const QString messages[] = {QStringLiteral("校验通过"), QStringLiteral("有凭证尚未审核，确定完成当日账务吗？"),
                                    QStringLiteral("校验通过"), QStringLiteral("账套 12（稳健增利一号基金）在该日的切换状态不允许此操作")};
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        vqserver::AuditRow row;
        row.accountSetId = AccountSet;
        for (int record = 0; record < TrailRecords; ++record) {
            const int64_t day = FirstAddedDay + record;
            const QString text = trail.RecordText(AccountSet, day);
            for (int check = 0; check < ChecksPerRecord; ++check) {
                row.when = start.addSecs(int64_t(record) * 300 + check * 7).toString(Qt::ISODateWithMs);
                row.userId = 1 + (record + check) % 3;
                row.day = day;
                row.method = methods[check];
                row.code = codes[check];
                row.message = messages[check];
                row.before = text;
                row.after = text;
                trail.Append(row);
            }
        }
    }

    QTemporaryDir FDir;
    std::unique_ptr<EmbeddedServerConnection> FConnection;
};

// Answers every message box with OK and keeps the last text, so that a failed load shows.
class RecordingBoxes : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, int) override
    {
        LastText = caption + QStringLiteral(": ") + text;
        return IDOK;
    }
    QString LastText;
};

std::unique_ptr<BenchServer> Server;
RecordingBoxes Boxes;

bool CheckNoBox(benchmark::State& state)
{
    if (Boxes.LastText.isEmpty())
        return true;
    state.SkipWithError(Boxes.LastText.toStdString().c_str());
    return false;
}

// What is left of an opening runs untimed: what it posted, and freeing the window.
template <typename Free>
void Untimed(benchmark::State& state, Free free)
{
    state.PauseTiming();
    QCoreApplication::processEvents();
    free();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_HistoryWindow(benchmark::State& state)
{
    int rows = 0;
    QString line;
    for (auto _ : state) {
        auto window = std::make_unique<TvqHistoryForm>();
        window->resize(1260, 560);
        if (window->LoadAccountSet(AccountSet, QStringLiteral("稳健增利一号基金")) < 0)
            break;
        window->show();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        window->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        rows = window->HistoryList->ADODataSet1->RecordCount();
        line = window->lblTrailCheck->text();
        Untimed(state, [&] { window.reset(); });
    }
    if (!CheckNoBox(state))
        return;
    if (rows != RowCount)
        state.SkipWithError("the window does not show every trail row");
    else if (line != TrailHolds)
        state.SkipWithError(("the trail does not hold: " + line.toStdString()).c_str());
}

void BM_SwitchList(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm>();
        form->resize(1049, 582);
        auto* frame = qobject_cast<TvqQuorvantelixFrame*>(CreateQuorvantelixFrame(form.get(), 0, TGetParamsEvent([](QString& params) {
                                                              params = ListRequest;
                                                              return true;
                                                          })));
        frame->SetSortEnabled(true);
        form->show();
        frame->RefreshFrame();
        QImage image(form->size(), QImage::Format_ARGB32_Premultiplied);
        form->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        rows = frame->ADODataSet1->RecordCount();
        Untimed(state, [&] { form.reset(); });
    }
    if (CheckNoBox(state) && rows != RowCount)
        state.SkipWithError("the list does not show every switch record");
}

void RegisterBenchmarks()
{
    Server = std::make_unique<BenchServer>();
    RegisterRounds(Rounds, {{"BM_HistoryWindow", BM_HistoryWindow}, {"BM_SwitchList", BM_SwitchList}},
                   [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime(); });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TScopedMessageBoxService boxes(&Boxes);
    const int status = RunBenchmarksWithRatios(
        argc, argv, {{"history_window_100k_vs_switch_list_100k", "BM_HistoryWindow", "BM_SwitchList"}}, RegisterBenchmarks);
    Server.reset();
    return status;
}
