// The list frame's behaviours at scale, on the switch-record list's shape: nine fields, eight
// shown columns (the account set, the four flags and the maker through value lists with Chinese
// words, two date columns), the key l_id spread (not 1..N). Each against its peer, in
// alternating rounds:
//   select all on a fresh list (a title click)     vs a vector of int64 keys plus a reserved
//                                                     hash set of them
//   checking 100,000 selected node IDs after a reload vs hashing the keys and looking them up
//   a Shift+click range of 100,000 records          vs a hash set of the same keys
//   painting a screen with 100,000 records selected vs with none
//   painting a multi-select screen, key hidden      vs the same with the key shown
//   a find without match over 1,000,000 records     vs formatting each shown text on the fly
//                                                     (value-list words, integers, dates) and
//                                                     scanning it
// The last lines are "ratio NAME VALUE".
#include "BenchRatios.h"
#include "SwitchRecordFields.h"

#include "Base_ListFrame.h"
#include "vqFindDialog.h"

#include "OleDate.h"
#include "Recordset.h"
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

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int Million = 1000000;
constexpr int HundredThousand = 100000;
constexpr int Rounds = 3;

// The key of row i (0-based): spread, never 1..N.
int64_t KeyOf(int i)
{
    return 500000 + static_cast<int64_t>(i) * 7 + (i % 5);
}

const QStringList AccountSetCodes = {"12", "13", "14", "15", "16", "17", "18", "19"};
const QStringList AccountSetNames = {"稳健增利一号基金", "成长精选二号基金", "价值回报三号基金", "安心收益四号基金",
                                     "创新动力五号基金", "睿远优选六号基金", "长盈恒利七号基金", "鑫享稳健八号基金"};
const QStringList FlagCodes = {"0", "1"};
const QStringList FlagNames = {"未完成", "已完成"};
const QStringList MakerCodes = {"admin", "zhang", "li", "wang", "zhao", "qian", "sun", "zhou"};
const QStringList MakerNames = {"系统管理员", "张会计", "李复核", "王主管", "赵会计", "钱出纳", "孙经理", "周稽核"};

// The day of 2019-12-01 and the plain values of row i, shared by our list and the peers.
const double FirstDay = *EncodeOleDate(DateTimeParts{2019, 12, 1});

struct SwitchRow {
    int64_t id;
    int accountSet;        // index into AccountSetCodes
    double switchDay;      // whole days
    int flags[4];
    int maker;             // index into MakerCodes
    double changedAt;      // day and time, whole seconds
};

SwitchRow RowOf(int i)
{
    SwitchRow r;
    r.id = KeyOf(i);
    r.accountSet = i % 8;
    r.switchDay = FirstDay + (i % 400);
    for (int f = 0; f < 4; ++f)
        r.flags[f] = (i >> f) & 1;
    r.maker = (i / 3) % 8;
    r.changedAt = r.switchDay + static_cast<double>((i * 37) % 86400) / 86400.0;
    return r;
}

// The switch records as the server lists them, the key column hidden or not.
std::shared_ptr<Recordset> BuildRows(int count, bool hiddenKey)
{
    RecordsetBuilder builder;
    AddListedSwitchRecordFields(builder, hiddenKey);
    for (int i = 0; i < count; ++i) {
        const SwitchRow r = RowOf(i);
        builder.AppendRow({Variant(static_cast<long long>(r.id)), Variant(AccountSetCodes[r.accountSet].toInt()),
                           Variant::FromDateTime(r.switchDay), Variant(r.flags[0]), Variant(r.flags[1]),
                           Variant(r.flags[2]), Variant(r.flags[3]), Variant(MakerCodes[r.maker]),
                           Variant::FromDateTime(r.changedAt)});
    }
    return builder.Finish();
}

struct ColumnDef {
    const char* field;
    const char* spec;
    const QStringList* codes;
    const QStringList* names;
};

// The eight shown columns of the switch list.
const ColumnDef Columns[] = {
    {"l_ztbh", "width=200;title=账套;align=left", &AccountSetCodes, &AccountSetNames},
    {"d_qhrq", "width=80;title=切换日期;align=center", nullptr, nullptr},
    {"l_drzwwc", "width=100;title=当日财务完成;align=center", &FlagCodes, &FlagNames},
    {"l_lccpqhpzwc", "width=150;title=理财产品切换凭证是否做完;align=center", &FlagCodes, &FlagNames},
    {"l_qhwc", "width=80;title=切换完成;align=center", &FlagCodes, &FlagNames},
    {"l_cxwc", "width=80;title=撤销完成;align=center", &FlagCodes, &FlagNames},
    {"VC_MAKER", "Width=60;Title=修改人", &MakerCodes, &MakerNames},
    {"d_sjc", "width=120;title=修改时间;align=left", nullptr, nullptr},
};

// A shown switch list over ROWS, the look field l_id.
class BenchFrame {
public:
    explicit BenchFrame(std::shared_ptr<Recordset> rows) : Rows(std::move(rows))
    {
        Frame.resize(900, 600);
        Frame.SetLookField("l_id");
        Frame.SetOnRefresh(TRefreshEvent([this](TDataSet*& D) {
            DataSet.SetRecordset(Rows);
            D = &DataSet;
        }));
        for (const ColumnDef& c : Columns) {
            TColumnEh* column = Frame.ColumnByFieldName(c.field, true);
            Frame.ApplyColumnSpec(column, c.spec);
            if (c.codes) {
                column->SetKeyList(*c.codes);
                column->SetPickList(*c.names);
            }
        }
        Frame.RefreshFrame();
        Frame.show();
        QApplication::processEvents();
    }

    TColumnEh* Column(const QString& field) { return Frame.ColumnByFieldName(field, false); }
    QPoint DataCellPoint()
    {
        TDBGridEh* grid = Frame.DBGridEh1;
        const int x = Column("l_ztbh")->Index() + grid->IndicatorOffset();
        return grid->CellRect(TGridCoord{x, grid->TitleOffset()}).center();
    }
    // Binds a fresh record set over the same rows (its own cursor, no index built) and a fresh
    // selection, as a reload does.
    void Reload()
    {
        Frame.SetMultiSelect(false);
        DataSet.SetRecordset(Rows->Clone());
        Frame.SetMultiSelect(true);
    }

    std::shared_ptr<Recordset> Rows;
    TADODataSet DataSet;
    TBaseListFrame Frame;
};

std::unique_ptr<BenchFrame> TheHiddenKeyFrame;
std::unique_ptr<BenchFrame> TheShownKeyFrame;

BenchFrame& HiddenKeyFrame()
{
    if (!TheHiddenKeyFrame)
        TheHiddenKeyFrame = std::make_unique<BenchFrame>(BuildRows(Million, true));
    return *TheHiddenKeyFrame;
}

BenchFrame& ShownKeyFrame()
{
    if (!TheShownKeyFrame)
        TheShownKeyFrame = std::make_unique<BenchFrame>(BuildRows(Million, false));
    return *TheShownKeyFrame;
}

// ---- Select all on a fresh list ----

void BM_SelectAll1MCold(benchmark::State& state)
{
    BenchFrame& b = HiddenKeyFrame();
    int64_t sum = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reload();
        TColumnEh* select = b.Column("_Select");
        b.Frame.Selection()->Clear();
        state.ResumeTiming();
        b.Frame.GridTitleClick(select);   // all
        count = b.Frame.Selection()->Count();
    }
    for (int i = 0; i < count; i += 997)
        sum += b.Frame.Selection()->Get(i).ToInt64();
    if (count != Million || sum == 0)
        state.SkipWithError("select all did not select every record");
    state.counters["check"] = static_cast<double>(sum);
    b.Frame.SetMultiSelect(false);
}

// The keys as plain memory, the peer's source.
const std::vector<int32_t>& PlainKeys()
{
    static const std::vector<int32_t> keys = [] {
        std::vector<int32_t> k(Million);
        for (int i = 0; i < Million; ++i)
            k[static_cast<size_t>(i)] = static_cast<int32_t>(KeyOf(i));
        return k;
    }();
    return keys;
}

void BM_SelectAll1MCold_IntKeysAndHash(benchmark::State& state)
{
    const std::vector<int32_t>& source = PlainKeys();
    int64_t sum = 0;
    size_t count = 0;
    for (auto _ : state) {
        std::vector<int64_t> keys;
        std::unordered_set<int64_t> index;
        keys.reserve(source.size());
        index.reserve(source.size());
        for (const int32_t key : source) {
            keys.push_back(key);
            index.insert(key);
        }
        count = index.size();
        sum = 0;
        for (size_t i = 0; i < keys.size(); i += 997)
            sum += keys[i];
        benchmark::DoNotOptimize(keys.data());
    }
    if (count != static_cast<size_t>(Million))
        state.SkipWithError("the peer did not hold every key");
    state.counters["check"] = static_cast<double>(sum);
}

// ---- The selection after a reload ----

std::vector<Variant> SelectedAfterReload()
{
    std::vector<Variant> keys;
    for (int i = 400000; i < 400000 + HundredThousand; ++i)
        keys.emplace_back(static_cast<long long>(KeyOf(i)));
    return keys;
}

void BM_ValidateSelection100kOf1M(benchmark::State& state)
{
    BenchFrame& b = HiddenKeyFrame();
    const std::vector<Variant> selected = SelectedAfterReload();
    for (auto _ : state) {
        state.PauseTiming();
        // Reloaded records: new rows, whose key index is built on first use.
        b.Frame.SetMultiSelect(false);
        b.DataSet.SetRecordset(BuildRows(Million, true));
        b.Frame.SetMultiSelect(true);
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
    b.Frame.SetMultiSelect(false);
    b.DataSet.SetRecordset(b.Rows);
}

void BM_ValidateSelection100kOf1M_Hash(benchmark::State& state)
{
    const std::vector<int32_t>& rows = PlainKeys();
    std::vector<int64_t> selected;
    for (int i = 400000; i < 400000 + HundredThousand; ++i)
        selected.push_back(KeyOf(i));
    int found = 0;
    for (auto _ : state) {
        std::unordered_set<int64_t> index;
        index.reserve(rows.size());
        index.insert(rows.begin(), rows.end());
        found = 0;
        for (const int64_t key : selected)
            found += index.count(key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != HundredThousand)
        state.SkipWithError("the peer missed keys");
}

// ---- Shift+click range ----

void BM_ShiftRange100k(benchmark::State& state)
{
    BenchFrame& b = HiddenKeyFrame();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reload();
        const QPoint point = b.DataCellPoint();
        b.DataSet.SetRecNo(300001);
        b.Frame.GridMouseDown(b.Frame.DBGridEh1, mbLeft, ssCtrl | ssLeft, point.x(), point.y());   // the anchor
        b.DataSet.SetRecNo(400000);
        state.ResumeTiming();
        b.Frame.GridMouseDown(b.Frame.DBGridEh1, mbLeft, ssShift | ssLeft, point.x(), point.y());
        count = b.Frame.Selection()->Count();
    }
    if (count != HundredThousand)
        state.SkipWithError("the range is not 100,000 records");
    b.Frame.SetMultiSelect(false);
}

void BM_ShiftRange100k_Hash(benchmark::State& state)
{
    std::vector<Variant> keys;
    for (int i = 300000; i < 400000; ++i)
        keys.emplace_back(static_cast<long long>(KeyOf(i)));
    size_t count = 0;
    for (auto _ : state) {
        std::vector<Variant> list;
        std::unordered_set<Variant> set;
        list.reserve(keys.size());
        set.reserve(keys.size());
        for (const Variant& key : keys) {
            list.push_back(key);
            set.insert(key);
        }
        count = set.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (count != static_cast<size_t>(HundredThousand))
        state.SkipWithError("the peer lost keys");
}

// ---- Painting one screen ----

// One screen of FRAME in multi-select, with SELECTED records selected (every 7th one).
void PaintScreen(benchmark::State& state, BenchFrame& b, int selected)
{
    b.Frame.SetMultiSelect(true);
    b.Frame.Selection()->Clear();
    for (int i = 0; i < selected; ++i)
        b.Frame.Selection()->Add(Variant(static_cast<long long>(KeyOf(i * 7))));
    b.DataSet.First();
    QWidget* viewport = b.Frame.DBGridEh1->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Both sides show the same check marks: the screen's first row is selected, its second not.
    const Variant first = b.Frame.GetCurrentNodeID();
    if (selected > 0 && b.Frame.Selection()->IndexOf(first) < 0)
        state.SkipWithError("the first record is not selected");
    b.Frame.SetMultiSelect(false);
}

void BM_GridPaint100kSelected(benchmark::State& state) { PaintScreen(state, HiddenKeyFrame(), HundredThousand); }
void BM_GridPaintNoneSelected(benchmark::State& state) { PaintScreen(state, HiddenKeyFrame(), 0); }
void BM_PaintMultiSelectHiddenKey(benchmark::State& state) { PaintScreen(state, HiddenKeyFrame(), 1000); }
void BM_PaintMultiSelectShownKey(benchmark::State& state) { PaintScreen(state, ShownKeyFrame(), 1000); }

// ---- Find without match ----

// Digits and a dash: every number and every date could hold such a text, so every shown
// column of every record is looked at (a text with Chinese characters would skip all of them
// but the maker's words).
const QString NoMatchText = QStringLiteral("2031-0");

// Our find from record 1; the record number it ends on.
int OurFind(BenchFrame& b, const QString& text)
{
    b.DataSet.First();
    TvqFindDialog dialog(&b.Frame);
    dialog.AddScope(FindScopeAll, FindScopeAllCaption);
    dialog.SetScopeValue(FindScopeAll);
    dialog.FindEdit()->setText(text);
    b.Frame.DoFind(&dialog);
    return b.DataSet.RecNo();
}

// The peer: for each record after the first, each shown column's text formatted on the fly into
// a buffer (a value list's word, an integer's digits, a date 'yyyy-mm-dd' or a date-time
// 'yyyy-mm-dd hh:nn:ss') and searched, numbers also by their plain value. The record number of
// the first match, 1 when none.
class OnTheFlyScan {
public:
    explicit OnTheFlyScan(const Recordset& rows) : FRows(rows)
    {
        for (const ColumnDef& c : Columns)
            FColumns.push_back(rows.FindColumn(QString::fromLatin1(c.field)));
    }

    int Find(const QString& text) const
    {
        const std::u16string needle = text.toStdU16String();
        std::vector<std::u16string> words[std::size(Columns)];
        std::vector<bool> wordHolds[std::size(Columns)];
        for (size_t c = 0; c < std::size(Columns); ++c) {
            if (!Columns[c].names)
                continue;
            for (const QString& name : *Columns[c].names)
                wordHolds[c].push_back(name.contains(text));
        }
        std::unordered_map<std::u16string_view, bool> makerWord;
        for (qsizetype i = 0; i < MakerCodes.size(); ++i)
            makerWord.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(MakerCodes[i].utf16()),
                                                  static_cast<size_t>(MakerCodes[i].size())),
                              MakerNames[i].contains(text));
        const int count = FRows.RecordCount();
        char16_t buffer[64];
        const auto holds = [&](size_t length) {
            return std::u16string_view(buffer, length).find(needle) != std::u16string_view::npos;
        };
        for (int position = 2; position <= count; ++position) {
            for (size_t c = 0; c < std::size(Columns); ++c) {
                const int column = FColumns[c];
                const Variant value = FRows.ValueAt(column, position);
                if (value.IsNull())
                    continue;
                if (value.Type() == VarType::Integer) {
                    const size_t length = Digits(value.AsIntegerUnchecked(), buffer);
                    const int word = WordIndex(c, value.AsIntegerUnchecked());
                    if (word >= 0 ? wordHolds[c][static_cast<size_t>(word)] : holds(length))
                        return position;
                    if (holds(length))   // the plain value
                        return position;
                } else if (value.Type() == VarType::DateTime) {
                    if (holds(FormatDate(value.AsDoubleUnchecked(), buffer)))
                        return position;
                } else {
                    const QStringView shown = FRows.TextViewAt(column, position);
                    const auto word = makerWord.find(std::u16string_view(reinterpret_cast<const char16_t*>(shown.utf16()),
                                                                          static_cast<size_t>(shown.size())));
                    if (word != makerWord.end() ? word->second
                                                : std::u16string_view(reinterpret_cast<const char16_t*>(shown.utf16()),
                                                                      static_cast<size_t>(shown.size()))
                                                          .find(needle) != std::u16string_view::npos)
                        return position;
                }
            }
        }
        return 1;
    }

private:
    static size_t Digits(int64_t value, char16_t* out)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, value);
        const size_t length = static_cast<size_t>(r.ptr - digits);
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<char16_t>(digits[i]);
        return length;
    }
    // The word of an integer code in column C's value list, -1 when not listed.
    static int WordIndex(size_t c, int64_t value)
    {
        if (!Columns[c].codes)
            return -1;
        if (Columns[c].codes == &FlagCodes)
            return value == 0 || value == 1 ? static_cast<int>(value) : -1;
        const int64_t index = value - 12;   // the account sets 12..19
        return index >= 0 && index < 8 ? static_cast<int>(index) : -1;
    }
    static void Put(char16_t*& out, int value, int width)
    {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = static_cast<char16_t>(u'0' + value % 10);
        out += width;
    }
    static size_t FormatDate(double day, char16_t* out)
    {
        const std::optional<DateTimeParts> p = DecodeOleDate(day);
        char16_t* at = out;
        Put(at, p->year, 4);
        *at++ = u'-';
        Put(at, p->month, 2);
        *at++ = u'-';
        Put(at, p->day, 2);
        if (p->hour != 0 || p->minute != 0 || p->second != 0 || p->millisecond != 0) {
            *at++ = u' ';
            Put(at, p->hour, 2);
            *at++ = u':';
            Put(at, p->minute, 2);
            *at++ = u':';
            Put(at, p->second, 2);
        }
        return static_cast<size_t>(at - out);
    }

    const Recordset& FRows;
    std::vector<int> FColumns;
};

void BM_FindSwitchList1M(benchmark::State& state)
{
    BenchFrame& b = HiddenKeyFrame();
    int found = 0;
    for (auto _ : state)
        found = OurFind(b, NoMatchText);
    if (found != 1)
        state.SkipWithError("the find moved although nothing matches");
}

void BM_FindSwitchList1M_OnTheFlyScan(benchmark::State& state)
{
    const OnTheFlyScan scan(*HiddenKeyFrame().Rows);
    int found = 0;
    for (auto _ : state) {
        found = scan.Find(NoMatchText);
        benchmark::DoNotOptimize(found);
    }
    if (found != 1)
        state.SkipWithError("the peer found a match where there is none");
}

// Both finds go to the same record for texts that do match (a date-time, a word, a plain
// value); checked once before anything is measured.
bool FindsAgree()
{
    BenchFrame& b = HiddenKeyFrame();
    const OnTheFlyScan scan(*b.Rows);
    for (const QString& text : {QStringLiteral("2020-12-31 00:"), QStringLiteral("鑫享"), QStringLiteral("6500028")}) {
        const int ours = OurFind(b, text);
        const int peer = scan.Find(text);
        if (ours != peer) {
            std::fprintf(stderr, "find '%s': ours record %d, peer record %d\n", text.toUtf8().constData(), ours, peer);
            return false;
        }
    }
    b.DataSet.First();
    return true;
}

void RegisterBenchmarks()
{
    const auto ms = [](benchmark::internal::Benchmark* bm) { bm->Unit(benchmark::kMillisecond)->MinTime(0.2); };
    const auto us = [](benchmark::internal::Benchmark* bm) { bm->Unit(benchmark::kMicrosecond)->MinTime(0.2); };
    const auto few = [](benchmark::internal::Benchmark* bm) { bm->Unit(benchmark::kMillisecond)->Iterations(2); };
    RegisterRounds(Rounds, {{"BM_SelectAll1MCold", BM_SelectAll1MCold},
                            {"BM_SelectAll1MCold_IntKeysAndHash", BM_SelectAll1MCold_IntKeysAndHash}}, few);
    RegisterRounds(Rounds, {{"BM_ValidateSelection100kOf1M", BM_ValidateSelection100kOf1M},
                            {"BM_ValidateSelection100kOf1M_Hash", BM_ValidateSelection100kOf1M_Hash}}, few);
    RegisterRounds(Rounds, {{"BM_ShiftRange100k", BM_ShiftRange100k}, {"BM_ShiftRange100k_Hash", BM_ShiftRange100k_Hash}},
                   few);
    RegisterRounds(Rounds, {{"BM_GridPaint100kSelected", BM_GridPaint100kSelected},
                            {"BM_GridPaintNoneSelected", BM_GridPaintNoneSelected}}, us);
    RegisterRounds(Rounds, {{"BM_PaintMultiSelectHiddenKey", BM_PaintMultiSelectHiddenKey},
                            {"BM_PaintMultiSelectShownKey", BM_PaintMultiSelectShownKey}}, us);
    RegisterRounds(Rounds, {{"BM_FindSwitchList1M", BM_FindSwitchList1M},
                            {"BM_FindSwitchList1M_OnTheFlyScan", BM_FindSwitchList1M_OnTheFlyScan}}, ms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Build the lists before anything is measured.
    HiddenKeyFrame();
    ShownKeyFrame();
    if (!FindsAgree())
        return 1;
    const int result = RunBenchmarksWithRatios(
        argc, argv,
        {{"select_all_1m_cold_vs_int_keys_and_hash", "BM_SelectAll1MCold", "BM_SelectAll1MCold_IntKeysAndHash"},
         {"validate_selection_100k_of_1m_vs_hash", "BM_ValidateSelection100kOf1M", "BM_ValidateSelection100kOf1M_Hash"},
         {"shift_range_100k_vs_hash", "BM_ShiftRange100k", "BM_ShiftRange100k_Hash"},
         {"grid_paint_100k_selected_vs_none", "BM_GridPaint100kSelected", "BM_GridPaintNoneSelected"},
         {"paint_multiselect_hidden_key_1m_vs_visible_key", "BM_PaintMultiSelectHiddenKey", "BM_PaintMultiSelectShownKey"},
         {"find_switch_list_1m_vs_on_the_fly_scan", "BM_FindSwitchList1M", "BM_FindSwitchList1M_OnTheFlyScan"}},
        RegisterBenchmarks);
    TheHiddenKeyFrame.reset();
    TheShownKeyFrame.reset();
    return result;
}
