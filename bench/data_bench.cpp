// The data layer against its peers, on a record set of switch records (1,000,000 rows by
// default; VQ_BENCH_ROWS changes it):
//   loading record-set XML        vs pugixml parsing the same text into its DOM
//   loading it in 256 KiB pieces  vs loading the whole text
//   loading record-set XML        vs inserting the same rows into an in-memory SQLite table
//   Sort by an integer / a date   vs std::stable_sort of an index permutation over a vector
//   100,000 Locate calls by key   vs std::unordered_map::find (reserved); as the list looks up
//                                 its selection: the node IDs handed over as Variants, the data
//                                 set bound to a data source that hears every move of its cursor
//   a document with 150,000 namespace declarations vs a plain document of the same size
//   resident memory of the loaded record set vs the bytes of the raw typed columns
// The records have the switch record's shape: nine fields, two of them dates, Chinese makers'
// names, record ids spread over a range seven times the row count (not 1..N). Ours and the
// peer take turns, round after round; each side's fastest round counts, and each load builds a
// fresh record set. Prints one "ratio NAME VALUE" line per goal after the run.
#include "BenchRatios.h"
#include "OleDate.h"
#include "RecordSetXml.h"
#include "RecordsetBuilder.h"
#include "TADODataSet.h"
#include "TDataSource.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kLocateCalls = 100000;
constexpr int kRounds = 3;

int RowCount()
{
    static const int rows = [] {
        const char* text = std::getenv("VQ_BENCH_ROWS");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 1000000;
    }();
    return rows;
}

// The switch records as plain typed columns: the peers' data and the raw size.
struct Columns {
    std::vector<int32_t> id, book, dayDone, voucherDone, switched, undone;
    std::vector<double> switchDay, stamp;
    std::vector<std::string> maker;

    size_t RawBytes() const
    {
        size_t bytes = (id.size() + book.size() + dayDone.size() + voucherDone.size() + switched.size() + undone.size()) * 4 +
                       (switchDay.size() + stamp.size()) * 8 + maker.size() * 4;   // text: its bytes plus one offset a row
        for (const std::string& m : maker) bytes += m.size();
        return bytes;
    }
};

const Columns& Data()
{
    static const Columns columns = [] {
        Columns c;
        std::mt19937 random(20191201);
        const int n = RowCount();
        const double firstDay = *EncodeOleDate(DateTimeParts{2015, 1, 1});
        for (int i = 0; i < n; ++i) {
            c.id.push_back(500000 + i * 7 + i % 5);
            c.book.push_back(static_cast<int32_t>(random() % 200) + 1);
            // Whole seconds, so that the text carries every digit of the value.
            c.switchDay.push_back(firstDay + static_cast<double>(random() % 2000));
            c.dayDone.push_back(static_cast<int32_t>(random() % 2));
            c.voucherDone.push_back(static_cast<int32_t>(random() % 2));
            c.switched.push_back(static_cast<int32_t>(random() % 2));
            c.undone.push_back(static_cast<int32_t>(random() % 2));
            c.maker.push_back("会计" + std::to_string(random() % 500) + "号");
            c.stamp.push_back(firstDay + static_cast<double>(random() % 2000) + static_cast<double>(random() % 86400) / 86400.0);
        }
        return c;
    }();
    return columns;
}

std::shared_ptr<Recordset> BuildRecordset()
{
    const Columns& c = Data();
    RecordsetBuilder b;
    RecordsetColumn key{"l_id", adInteger};
    key.nullable = false;
    key.keyColumn = true;
    b.AddField(key);
    b.AddField("l_ztbh", adInteger);
    b.AddField("d_qhrq", adDBTimeStamp);
    for (const char* flag : {"l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc"}) b.AddField(flag, adInteger);
    b.AddField("VC_MAKER", adVarWChar, 0, 0, 20);
    b.AddField("d_sjc", adDBTimeStamp);
    for (size_t i = 0; i < c.id.size(); ++i) {
        b.AppendRow({c.id[i], c.book[i], Variant::FromDateTime(c.switchDay[i]), c.dayDone[i], c.voucherDone[i], c.switched[i],
                     c.undone[i], QString::fromStdString(c.maker[i]), Variant::FromDateTime(c.stamp[i])});
    }
    return b.Finish();
}

const std::string& XmlText()
{
    static const std::string text = WriteRecordSetXmlUtf8(*BuildRecordset());
    return text;
}

void BM_XmlLoad(benchmark::State& state)
{
    const std::string& text = XmlText();
    for (auto _ : state) {
        RecordSetLoadResult result = ReadRecordSetXml(std::string_view(text));
        if (!result || result.recordset->RecordCount() != RowCount()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(result.recordset.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same text handed over in pieces, as a connection hands its answer.
void BM_XmlLoadInPieces(benchmark::State& state)
{
    const std::string_view text = XmlText();
    constexpr size_t kPieceBytes = 256 * 1024;
    std::shared_ptr<Recordset> last;
    for (auto _ : state) {
        RecordSetXmlStream stream;
        stream.ExpectRows(static_cast<size_t>(RowCount()));
        bool taken = true;
        for (size_t at = 0; at < text.size() && taken; at += kPieceBytes) taken = stream.Append(text.substr(at, kPieceBytes));
        std::shared_ptr<Recordset> records = taken && stream.Finish() ? stream.TakeRecordset() : nullptr;
        if (!records || records->RecordCount() != RowCount()) state.SkipWithError("load in pieces failed");
        benchmark::DoNotOptimize(records.get());
        last = std::move(records);
    }
    // Both readings give the same records: written again, the same text as the whole reading's
    // (checked after the timed loop).
    const RecordSetLoadResult whole = ReadRecordSetXml(text);
    if (!last || !whole || WriteRecordSetXmlUtf8(*last) != WriteRecordSetXmlUtf8(*whole.recordset))
        state.SkipWithError("the pieces give other records than the whole text");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& text = XmlText();
    for (auto _ : state) {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
        if (!result) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.first_child().internal_object());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_SqliteInsert(benchmark::State& state)
{
    const Columns& c = Data();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE t(l_id INTEGER, l_ztbh INTEGER, d_qhrq REAL, l_drzwwc INTEGER, l_lccpqhpzwc INTEGER,"
                     " l_qhwc INTEGER, l_cxwc INTEGER, VC_MAKER TEXT, d_sjc REAL)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (size_t i = 0; i < c.id.size(); ++i) {
            sqlite3_bind_int(insert, 1, c.id[i]);
            sqlite3_bind_int(insert, 2, c.book[i]);
            sqlite3_bind_double(insert, 3, c.switchDay[i]);
            sqlite3_bind_int(insert, 4, c.dayDone[i]);
            sqlite3_bind_int(insert, 5, c.voucherDone[i]);
            sqlite3_bind_int(insert, 6, c.switched[i]);
            sqlite3_bind_int(insert, 7, c.undone[i]);
            sqlite3_bind_text(insert, 8, c.maker[i].data(), static_cast<int>(c.maker[i].size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 9, c.stamp[i]);
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

TADODataSet& LoadedDataSet()
{
    static TADODataSet* dataSet = [] {
        auto* ds = new TADODataSet;
        ds->SetRecordset(ReadRecordSetXml(std::string_view(XmlText())).recordset);
        return ds;
    }();
    return *dataSet;
}

void SortDataSet(benchmark::State& state, const char* sort)
{
    TADODataSet& ds = LoadedDataSet();
    for (auto _ : state) {
        ds.SetSort(sort);
        benchmark::DoNotOptimize(ds.RecNo());
        state.PauseTiming();
        ds.SetSort("");
        state.ResumeTiming();
    }
}

template <typename T>
void StableSortIndex(benchmark::State& state, const std::vector<T>& values)
{
    std::vector<int32_t> index(values.size());
    for (auto _ : state) {
        std::iota(index.begin(), index.end(), 0);
        std::stable_sort(index.begin(), index.end(), [&values](int32_t a, int32_t b) { return values[a] < values[b]; });
        benchmark::DoNotOptimize(index.data());
    }
}

void BM_SortInt(benchmark::State& state) { SortDataSet(state, "l_ztbh ASC"); }
void BM_StableSortInt(benchmark::State& state) { StableSortIndex(state, Data().book); }
void BM_SortDate(benchmark::State& state) { SortDataSet(state, "d_sjc ASC"); }
void BM_StableSortDate(benchmark::State& state) { StableSortIndex(state, Data().stamp); }

// The keys sought: random record ids (spread, so that no direct-address table applies), as node
// IDs (Variants) for Locate and as integers for the map.
const std::vector<int32_t>& SoughtKeys()
{
    static const std::vector<int32_t> keys = [] {
        std::mt19937 random(7);
        std::vector<int32_t> k(kLocateCalls);
        for (int32_t& key : k) key = Data().id[random() % static_cast<uint32_t>(RowCount())];
        return k;
    }();
    return keys;
}

const std::vector<Variant>& SoughtNodeIds()
{
    static const std::vector<Variant> ids(SoughtKeys().begin(), SoughtKeys().end());
    return ids;
}

void BM_Locate(benchmark::State& state)
{
    TADODataSet& ds = LoadedDataSet();
    // Bound as the list's data set is: its data source tells the grid of every move.
    struct CountingFollower final : IRecordFollower {
        long long moves = 0;
        void RecordMoved() override { ++moves; }
    } grid;
    TDataSource source;
    source.SetDataSet(&ds);
    source.AddRecordFollower(&grid);
    const long long& moves = grid.moves;
    const QString lookField = QStringLiteral("l_id");
    ds.Locate(lookField, 1, loCaseInsensitive);   // the key index is built on the first look-up
    long long found = 0;
    for (auto _ : state) {
        for (const Variant& key : SoughtNodeIds()) found += ds.Locate(lookField, key, loCaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
    source.RemoveRecordFollower(&grid);
    source.SetDataSet(nullptr);
    if (found != static_cast<long long>(state.iterations()) * kLocateCalls) state.SkipWithError("Locate missed a key");
    if (moves == 0) state.SkipWithError("the data source heard no move");
}

// The peer's map, built once as our key index is (on first use), so that neither side starts a
// round with its table freshly written into the cache.
const std::unordered_map<int32_t, int32_t>& KeyMap()
{
    static const std::unordered_map<int32_t, int32_t> map = [] {
        std::unordered_map<int32_t, int32_t> m;
        const Columns& c = Data();
        m.reserve(c.id.size());
        for (size_t i = 0; i < c.id.size(); ++i) m.emplace(c.id[i], static_cast<int32_t>(i));
        return m;
    }();
    return map;
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    const std::unordered_map<int32_t, int32_t>& map = KeyMap();
    long long found = 0;
    for (auto _ : state) {
        for (int32_t key : SoughtKeys()) found += map.find(key) != map.end();
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<long long>(state.iterations()) * kLocateCalls) state.SkipWithError("the map missed a key");
}

// ---- Namespace declarations

constexpr int kDeclarations = 150000;

// A record-set document whose root declares 150,000 more prefixes for the row namespace and
// whose rows each use one of them, about 7 MB in all.
const std::string& NamespacesText()
{
    static const std::string text = [] {
        std::string t = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'";
        for (int i = 0; i < kDeclarations; ++i) t += " xmlns:n" + std::to_string(i) + "='#RowsetSchema'";
        t += ">\n";
        const std::string& plain = XmlText();
        // The schema and the rows of the plain text, each row renamed to a prefix of its own.
        const size_t schemaAt = plain.find("<s:Schema");
        const size_t dataAt = plain.find("<rs:data>");
        t.append(plain, schemaAt, dataAt - schemaAt);
        t += "<rs:data>\n";
        size_t at = plain.find("\t<z:row", dataAt);
        for (int row = 0; t.size() < 7000000 && at != std::string::npos; ++row) {
            const size_t end = plain.find('\n', at);
            const std::string prefix = "n" + std::to_string((row * 7919) % kDeclarations);
            t += "\t<" + prefix + ":row" + plain.substr(at + 7, end - at - 7) + "\n";
            at = plain.find("\t<z:row", end);
        }
        t += "</rs:data>\n</xml>\n";
        return t;
    }();
    return text;
}

// The plain document cut to the same size: its first rows.
const std::string& PlainSameSizeText()
{
    static const std::string text = [] {
        const std::string& plain = XmlText();
        size_t cut = plain.find("\t<z:row", NamespacesText().size());
        std::string t = plain.substr(0, cut);
        t += "</rs:data>\n</xml>\n";
        return t;
    }();
    return text;
}

int RowsIn(const std::string& text)
{
    int rows = 0;
    for (size_t at = text.find(":row "); at != std::string::npos; at = text.find(":row ", at + 1)) ++rows;
    return rows;
}

void LoadDocument(benchmark::State& state, const std::string& text)
{
    const int rows = RowsIn(text);
    for (auto _ : state) {
        RecordSetLoadResult result = ReadRecordSetXml(std::string_view(text));
        if (!result || result.recordset->RecordCount() != rows) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(result.recordset.get());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["rows"] = rows;
}

void BM_XmlNamespaces(benchmark::State& state) { LoadDocument(state, NamespacesText()); }
void BM_XmlPlainSameSize(benchmark::State& state) { LoadDocument(state, PlainSameSizeText()); }

size_t ResidentBytes()
{
    malloc_trim(0);   // hand freed pages back, so that only live memory stays resident
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Resident memory that loading one record set adds, the text it was read from excluded.
double MemoryRatio()
{
    const std::string& text = XmlText();
    const size_t before = ResidentBytes();
    std::shared_ptr<Recordset> loaded = ReadRecordSetXml(std::string_view(text)).recordset;
    const size_t after = ResidentBytes();
    if (!loaded) return -1;
    std::printf("record set: %zu bytes resident, raw columns %zu bytes\n", after - before, Data().RawBytes());
    return static_cast<double>(after - before) / static_cast<double>(Data().RawBytes());
}

void RegisterBenchmarks()
{
    RegisterRounds(kRounds,
                   {{"BM_XmlLoad", BM_XmlLoad}, {"BM_XmlLoadInPieces", BM_XmlLoadInPieces}, {"BM_PugixmlParse", BM_PugixmlParse}, {"BM_SqliteInsert", BM_SqliteInsert},
                    {"BM_SortInt", BM_SortInt}, {"BM_StableSortInt", BM_StableSortInt}, {"BM_SortDate", BM_SortDate},
                    {"BM_StableSortDate", BM_StableSortDate}, {"BM_Locate", BM_Locate},
                    {"BM_UnorderedMapFind", BM_UnorderedMapFind}, {"BM_XmlNamespaces", BM_XmlNamespaces},
                    {"BM_XmlPlainSameSize", BM_XmlPlainSameSize}},
                   [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.3); });
}

}  // namespace

int main(int argc, char** argv)
{
    XmlText();   // build the data before anything is measured
    NamespacesText();
    PlainSameSizeText();
    KeyMap();
    const double memory = MemoryRatio();
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"xml_load_vs_pugixml_parse", "BM_XmlLoad", "BM_PugixmlParse"},
                                    {"xml_load_in_pieces_vs_whole", "BM_XmlLoadInPieces", "BM_XmlLoad"},
                                    {"xml_load_vs_sqlite_insert", "BM_XmlLoad", "BM_SqliteInsert"},
                                    {"sort_int_vs_std_stable_sort", "BM_SortInt", "BM_StableSortInt"},
                                    {"sort_date_vs_std_stable_sort", "BM_SortDate", "BM_StableSortDate"},
                                    {"locate_spread_100k_vs_unordered_map", "BM_Locate", "BM_UnorderedMapFind"},
                                    {"xml_150k_namespaces_vs_plain_same_size", "BM_XmlNamespaces", "BM_XmlPlainSameSize"}},
                                   RegisterBenchmarks, {{"memory_vs_raw_columns", memory}});
}
