// Refreshing the workspace's switch-record list over 100,000 switch records of the reference
// server (business method, record set, binding, repositioning on the current record, first
// paint of the frame) against the business method reading its record set alone (the same
// reading as the list's: BussinessMethodRecordSet), in alternating rounds. Prints
// "ratio workspace_refresh_100k_vs_method_and_parse VALUE" after the run.
//
// Also the peak memory of refreshing a shown list of 1,000,000 switch records (spread keys,
// Chinese makers' names) from a connection that writes its answer anew for each call, piece by
// piece as a server writes into its link: the highest resident memory during the refresh (the
// old records, the new records and what of the answer is in flight) against the resident memory
// of the list once shown, both above the memory before the list was made. Printed as
// "ratio refresh_peak_memory_1m_vs_shown VALUE". The same from the reference server in the
// process (its records read from SQLite into a record set of its own before they are written)
// is printed as "ratio refresh_peak_memory_1m_reference_server_vs_shown VALUE".
#include "BenchRatios.h"
#include "OpenStorage.h"
#include "SwitchRecordFields.h"

#include "Base_ListFrame.h"
#include "BusinessMethod.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "EmbeddedServerConnection.h"
#include "MessageBoxService.h"
#include "ServerConnection.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "TADODataSet.h"
#include "TForm.h"
#include "XmlToRecordSet.h"
#include "vqQuorvantelixFrame.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "ResidentMemory.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <malloc.h>

namespace {

constexpr int RecordCount = 100000;
constexpr int AccountSet = vqserver::Demo::SwitchAccountSet;
constexpr int FirstAddedDay = vqserver::Demo::SwitchDay + 10;   // after the demonstration's own records
constexpr int Rounds = 5;
const QString ListRequest = QStringLiteral("<Params FundID=\"12\" Verify=\"0\"/>");

// The demonstration database in a temporary folder, its account set 12 filled up to
// RecordCount switch records, installed as the host's server connection.
class BenchServer {
public:
    explicit BenchServer(int records = RecordCount) : FRecords(records)
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        // The demonstration's parameter key goes into the temporary folder, not into the
        // user's configuration.
        qunsetenv("VQ_PARAM_KEY");
        qputenv("VQ_PARAM_KEY_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("param.key"))));
        const QString path = FDir.filePath(QStringLiteral("bench.sqlite"));
        vqserver::Demo::CreateDemoDatabase(path);
        FillSwitchRecords(path, FRecords);
        FConnection = std::make_unique<EmbeddedServerConnection>(path, vqserver::Demo::AdminUser);
        SetServerConnection(FConnection.get());
    }
    ~BenchServer() { SetServerConnection(nullptr); }

private:
    // One record a day from FirstAddedDay on, made by one statement of the server's database.
    static void FillSwitchRecords(const QString& path, int records)
    {
        vqserver::BusinessServer server(vqserver::OpenStorage(path));
        server.InWriteTransaction([&server, records] {
            vqserver::Storage& db = server.Database();
            const int64_t present = db.Prepare("SELECT COUNT(*) FROM switch_records WHERE l_ztbh = ?1")
                                        .Bind(1, AccountSet)
                                        .ScalarInt64()
                                        .value_or(0);
            if (present >= records)
                return;
            db.Prepare("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?2) "
                       "INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc) "
                       "SELECT ?1, ?3 + i, 1, i % 2, i % 3 = 0, i % 5 = 0, CASE i % 4 WHEN 0 THEN '3' ELSE '1' END, "
                       "?3 + i + (i % 1440) / 1440.0 FROM n")
                .Bind(1, AccountSet)
                .Bind(2, records - present)
                .Bind(3, FirstAddedDay)
                .Run();
        });
    }

    int FRecords;
    QTemporaryDir FDir;
    std::unique_ptr<EmbeddedServerConnection> FConnection;
};

// Answers every message box with OK and keeps the last text, so that a failed load shows.
class RecordingBoxes : public IMessageBoxService {
public:
    int Show(const QString& text, const QString& caption, int flags) override
    {
        LastText = caption + QStringLiteral(": ") + text;
        return IDOK;
    }
    QString LastText;
};

// The switch-record list of account set 12 on a shown form, standing on a record in the middle.
struct SwitchList {
    SwitchList()
    {
        Form.resize(1049, 582);
        Frame = qobject_cast<TvqQuorvantelixFrame*>(CreateQuorvantelixFrame(&Form, 0, TGetParamsEvent([](QString& params) {
                                                        params = ListRequest;
                                                        return true;
                                                    })));
        Form.show();
        QCoreApplication::processEvents();
        Frame->RefreshFrame();
        Frame->ADODataSet1->SetRecNo(RecordCount / 2);
        Image = QImage(Frame->size(), QImage::Format_ARGB32_Premultiplied);
    }

    TForm Form;
    TvqQuorvantelixFrame* Frame = nullptr;
    QImage Image;
};

// Made in main, after the application object, and freed before it.
std::unique_ptr<BenchServer> Server;
std::unique_ptr<SwitchList> List;
RecordingBoxes Boxes;

void CheckNoBox(benchmark::State& state)
{
    if (!Boxes.LastText.isEmpty())
        state.SkipWithError(Boxes.LastText.toStdString().c_str());
}

void BM_WorkspaceRefresh(benchmark::State& state)
{
    TADODataSet* records = List->Frame->ADODataSet1;
    const Variant stoodOn = List->Frame->GetCurrentNodeID();
    int64_t reloads = 0;
    for (auto _ : state) {
        const Recordset* shown = records->Recordset().get();
        List->Frame->RefreshFrame();
        reloads += records->Recordset().get() != shown;
        List->Frame->render(&List->Image);
        benchmark::DoNotOptimize(List->Image.constBits());
        // What the refresh posted (the window's own repaint among it) runs untimed: the first
        // paint measured is the one above.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    CheckNoBox(state);
    if (reloads != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a refresh did not load the records again");
    else if (records->RecordCount() != RecordCount)
        state.SkipWithError("the list does not show every switch record");
    else if (List->Frame->GetCurrentNodeID() != stoodOn)
        state.SkipWithError("the refresh did not stay on the current record");
}

void BM_MethodAndParse(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        std::shared_ptr<Recordset> records;
        QString reason;
        QString message;
        if (BussinessMethodRecordSet(SwitchListMethod, ListRequest, records, reason, message) < 0) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
        rows = records ? records->RecordCount() : 0;
        benchmark::DoNotOptimize(records.get());
    }
    if (rows != RecordCount)
        state.SkipWithError("the answer does not hold every switch record");
}

// ---- Peak memory of a refresh

constexpr int Million = 1000000;

// A server connection that answers the list with the XML of a record set it keeps, written
// anew for every call, as a server writes its answer; dictionaries and grants as the demo has.
class WritingConnection : public IServerConnection {
public:
    explicit WritingConnection(std::shared_ptr<Recordset> rows) : FRows(std::move(rows)) {}

    BusinessResult Call(const QString& method, const QString&) override
    {
        if (method == SwitchListMethod)
            return {0, WriteRecordSetXmlBytes(*FRows), QString()};
        return {};
    }
    // As the embedded server does: the text written piece by piece into the sink.
    BusinessResult CallWithDataSink(const QString& method, const QString& request, IAnswerDataSink& sink) override
    {
        if (method != SwitchListMethod)
            return Call(method, request);
        sink.Expect(static_cast<size_t>(FRows->RecordCount()), 0);
        if (WriteRecordSetXmlPieces(*FRows, AnswerPieceBytes, [&](std::string_view piece) { return sink.Take(piece); }) && sink.End())
            return {0, QByteArray(), QString()};
        return Call(method, request);
    }
    int CurrentUserID() const override { return 1; }
    QList<DictionaryItem> Dictionary(const QString& name) override
    {
        if (name == QStringLiteral("用户账套"))
            return {{QStringLiteral("12"), QStringLiteral("稳健增利一号基金")}, {QStringLiteral("13"), QStringLiteral("成长精选二号基金")}};
        if (name == QStringLiteral("用户列表"))
            return {{QStringLiteral("1"), QStringLiteral("系统管理员")}, {QStringLiteral("3"), QStringLiteral("张会计")}};
        return {};
    }
    int BookGrant(int) override { return 7; }
    double DatabaseDate() override { return 43800.5; }

private:
    std::shared_ptr<Recordset> FRows;
};

std::shared_ptr<Recordset> MillionSwitchRecords()
{
    RecordsetBuilder b;
    AddListedSwitchRecordFields(b);
    const QString makers[] = {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("张会计"), QStringLiteral("李复核")};
    for (int i = 0; i < Million; ++i) {
        const double day = 43800 + i % 400;
        b.AppendRow({Variant(500000 + i * 7 + i % 5), Variant(12 + i % 2), Variant::FromDateTime(day), Variant(1),
                     Variant(i % 2), Variant(i % 3 == 0 ? 1 : 0), Variant(0), Variant(makers[i % 4]),
                     Variant::FromDateTime(day + (i % 1440) / 1440.0)});
    }
    return b.Finish();
}

// Peak over shown, refreshing a list of `records` switch records from the connection that is
// installed; not positive when it could not be measured.
double RefreshPeakMemoryRatio(const char* what, int records)
{
    double ratio = -1;
    const size_t before = SettledResidentBytes();
    {
        TForm form;
        form.resize(1049, 582);
        auto* frame = qobject_cast<TvqQuorvantelixFrame*>(CreateQuorvantelixFrame(&form, 0, TGetParamsEvent([](QString& params) {
                                                              params = ListRequest;
                                                              return true;
                                                          })));
        form.show();
        QCoreApplication::processEvents();
        frame->RefreshFrame();
        QCoreApplication::processEvents();
        const size_t shown = SettledResidentBytes();
        if (ResetPeakResident()) {
            frame->RefreshFrame();
            QCoreApplication::processEvents();
            const size_t peak = PeakResidentBytes();
            if (frame->ADODataSet1->RecordCount() == records && shown > before && peak > before) {
                ratio = static_cast<double>(peak - before) / static_cast<double>(shown - before);
                std::printf("refresh of %d records %s: list shown %zu MiB, peak during the refresh %zu MiB above the start\n",
                            records, what, (shown - before) >> 20, (peak - before) >> 20);
            }
        }
    }
    return ratio;
}

// The list written by a connection that keeps its records (as a database keeps its rows).
double WritingConnectionPeakRatio()
{
    IServerConnection* installed = ServerConnection();
    WritingConnection connection(MillionSwitchRecords());
    SetServerConnection(&connection);
    const double ratio = RefreshPeakMemoryRatio("from a writing connection", Million);
    SetServerConnection(installed);
    return ratio;
}

// The list answered by the reference server in the process, which reads its rows from SQLite
// into a record set of its own before writing them, so that one more set lives meanwhile.
double EmbeddedServerPeakRatio()
{
    IServerConnection* installed = ServerConnection();
    double ratio = -1;
    {
        BenchServer server(Million);
        ratio = RefreshPeakMemoryRatio("from the reference server", Million);
    }
    SetServerConnection(installed);
    return ratio;
}

void RegisterBenchmarks()
{
    // Build the data before anything is measured.
    Server = std::make_unique<BenchServer>();
    List = std::make_unique<SwitchList>();
    RegisterRounds(Rounds, {{"BM_WorkspaceRefresh", BM_WorkspaceRefresh}, {"BM_MethodAndParse", BM_MethodAndParse}},
                   [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Large blocks come from the system and go back to it when freed, whatever was freed before,
    // so that resident memory tells live memory: without a fixed threshold the allocator keeps
    // the blocks of earlier work (the database filled, the records built) and the list reuses
    // them, and the figures move by tens of MiB between runs.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication app(argc, argv);
    TScopedMessageBoxService boxes(&Boxes);
    const double peakMemory = WritingConnectionPeakRatio();
    const double peakMemoryEmbedded = EmbeddedServerPeakRatio();
    const int status = RunBenchmarksWithRatios(
        argc, argv, {{"workspace_refresh_100k_vs_method_and_parse", "BM_WorkspaceRefresh", "BM_MethodAndParse"}},
        RegisterBenchmarks,
        {{"refresh_peak_memory_1m_vs_shown", peakMemory}, {"refresh_peak_memory_1m_reference_server_vs_shown", peakMemoryEmbedded}});
    List.reset();
    Server.reset();
    return status;
}
