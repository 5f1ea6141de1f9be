// Fuzz target: record-set XML. Whatever the bytes, reading answers a status and never a
// half-made record set; a record set that comes back writes as text that reads back equal,
// and writing that again gives the same text. The one-pass scanner and the full parser agree
// on every document the scanner accepts, and text given as UTF-16 reads as its UTF-8 bytes.
// Read in pieces (their size taken from the input's last byte), the text gives the rows read
// whole, or stops the piecewise reader, which it must not for a document the scanner reads.
// Inputs go up to 1 MiB, and reading takes time linear in the input: the processor time of a
// read stays within a fixed allowance plus a generous budget per byte, some twenty times what
// a read costs even in the instrumented build, so that only a read that grows faster than the
// input (a quadratic one) exceeds it. Both are scaled to the speed of the process they run in,
// measured at start on a document of plain rows: a sanitized build on a slow or busy machine
// gets the same bound in multiples of its own speed as a fast one.
#include "FuzzSupport.h"

#include "RecordSetXml.h"
#include "RecordSetXmlReader_p.h"

#include <QStringDecoder>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool SameValue(const Variant& a, const Variant& b)
{
    if (a.Type() != b.Type())
        return false;
    if (a.Type() == VarType::Double || a.Type() == VarType::DateTime) {
        const double x = a.AsDoubleUnchecked();
        const double y = b.AsDoubleUnchecked();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (a.Type() == VarType::Bcd)
        return a.AsBcdUnchecked().ToStdString() == b.AsBcdUnchecked().ToStdString();
    return a == b;
}

bool SameRecordset(const Recordset& a, const Recordset& b)
{
    if (a.FieldCount() != b.FieldCount() || a.RecordCount() != b.RecordCount())
        return false;
    for (int c = 0; c < a.FieldCount(); ++c) {
        const RecordsetField x = a.Fields().Item(c);
        const RecordsetField y = b.Fields().Item(c);
        if (x.Name() != y.Name() || x.Type() != y.Type() || x.NumericScale() != y.NumericScale()
            || x.Precision() != y.Precision() || x.DefinedSize() != y.DefinedSize()
            || x.Attributes() != y.Attributes())
            return false;
    }
    for (int p = 1; p <= a.RecordCount(); ++p)
        for (int c = 0; c < a.FieldCount(); ++c)
            if (!SameValue(a.ValueAt(c, p), b.ValueAt(c, p)))
                return false;
    return true;
}

// A result is either a record set or a reason: never both, never neither.
void CheckResultShape(const RecordSetLoadResult& result, size_t size)
{
    if (result.Ok()) {
        FUZZ_CHECK(result.recordset != nullptr, "a successful read hands back a record set");
        FUZZ_CHECK(result.description.isEmpty(), "a successful read has no failure description");
        QString reason;
        FUZZ_CHECK(result.recordset->CheckConsistency(&reason), "a record set read is consistent");
    } else {
        FUZZ_CHECK(result.recordset == nullptr, "a failed read hands back no record set");
        FUZZ_CHECK(!result.description.isEmpty(), "a failed read says why");
        FUZZ_CHECK(result.offset >= 0 && static_cast<size_t>(result.offset) <= size,
                   "the failure offset lies within the input");
    }
}

void CheckRoundTrip(const Recordset& recordset)
{
    const std::string written = WriteRecordSetXmlUtf8(recordset);
    FUZZ_CHECK(QString::fromStdString(written) == WriteRecordSetXml(recordset),
               "both writers give the same text");
    const RecordSetLoadResult again = ReadRecordSetXml(std::string_view(written));
    FUZZ_CHECK(again.Ok(), "a written record set reads back");
    FUZZ_CHECK(SameRecordset(recordset, *again.recordset), "a written record set reads back equal");
    FUZZ_CHECK(WriteRecordSetXmlUtf8(*again.recordset) == written, "writing what was read back gives the same text");
}

// The scanner leaves every failure and every unusual document to the parser; what it accepts,
// the parser must read the same way.
void CheckReadersAgree(std::string_view bytes)
{
    std::vector<char> scanned(bytes.begin(), bytes.end());
    scanned.push_back('\0');
    RecordSetLoadResult byScanner;
    if (!ScanRecordSetXml(scanned.data(), bytes.size(), byScanner))
        return;
    std::vector<char> parsed(bytes.begin(), bytes.end());
    parsed.push_back('\0');
    const RecordSetLoadResult byParser = ParseRecordSetXml(parsed.data(), bytes.size());
    FUZZ_CHECK(byScanner.Ok(), "the scanner accepts only documents it read");
    FUZZ_CHECK(byParser.Ok(), "the parser accepts what the scanner accepts");
    FUZZ_CHECK(SameRecordset(*byScanner.recordset, *byParser.recordset), "scanner and parser read the same rows");
}

bool IsValidUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    (void)text;
    return !decoder.hasError();
}

constexpr double AllowanceSeconds = 0.05;
constexpr double BudgetSecondsPerByte = 2e-6;
// What reading a byte of plain rows cost in the instrumented build where the figures above
// were set; a process that reads slower than this gets a bound as much wider.
constexpr double ReferenceSecondsPerByte = 1e-7;

double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A well-formed document of about `bytes` bytes: switch-record-like rows of plain values.
std::string PlainRowsDocument(size_t bytes)
{
    std::string text =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
        "<s:ElementType name='row' content='eltOnly'>"
        "<s:AttributeType name='l_id'><s:datatype dt:type='int'/></s:AttributeType>"
        "<s:AttributeType name='d_qhrq'><s:datatype dt:type='dateTime'/></s:AttributeType>"
        "<s:AttributeType name='vc_maker'><s:datatype dt:type='string' dt:maxLength='32'/></s:AttributeType>"
        "</s:ElementType></s:Schema><rs:data>";
    for (int row = 0; text.size() < bytes; ++row)
        text += "<z:row l_id='" + std::to_string(500000 + 7 * row) + "' d_qhrq='2019-12-01T00:00:00' vc_maker='maker "
            + std::to_string(row % 97) + "'/>";
    return text + "</rs:data></xml>";
}

// How many times slower than the reference this process reads (at least 1): the fastest of
// three reads of plain rows, whole and in pieces, so that a moment of contention does not
// widen the bound for the whole run.
double MeasureSlowness()
{
    const std::string document = PlainRowsDocument(256 * 1024);
    double fastest = 0;
    for (int round = 0; round < 3; ++round) {
        const double started = ThreadSeconds();
        const RecordSetLoadResult whole = ReadRecordSetXml(document);
        RecordSetXmlStream stream;
        for (size_t at = 0; at < document.size(); at += 4096)
            stream.Append(std::string_view(document).substr(at, 4096));
        const bool streamed = stream.Finish();
        const double spent = ThreadSeconds() - started;
        FUZZ_CHECK(whole.Ok() && streamed, "the reference document of plain rows reads");
        fastest = round == 0 ? spent : std::min(fastest, spent);
    }
    const double perByte = fastest / (2.0 * static_cast<double>(document.size()));
    return std::max(1.0, perByte / ReferenceSecondsPerByte);
}

double Slowness = 1;

// The processor time a read of `bytes` bytes may take in this process.
double TimeBound(size_t bytes)
{
    return Slowness * (AllowanceSeconds + BudgetSecondsPerByte * static_cast<double>(bytes));
}

// The piecewise reader reads exactly what the scanner reads, and stops for everything else.
void CheckStreamAgrees(std::string_view bytes, const RecordSetLoadResult& whole)
{
    const unsigned char last = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back());
    const size_t pieceBytes = (last & 1) ? 1 + last % 13 : 256 + last * 16u;
    const double started = ThreadSeconds();
    RecordSetXmlStream stream;
    bool taken = true;
    for (size_t at = 0; at < bytes.size() && taken; at += pieceBytes)
        taken = stream.Append(bytes.substr(at, pieceBytes));
    const bool read = taken && stream.Finish();
    const double spent = ThreadSeconds() - started;
    FUZZ_CHECK(spent <= TimeBound(bytes.size()), "reading in pieces takes time linear in the input");
    std::vector<char> scanned(bytes.begin(), bytes.end());
    scanned.push_back('\0');
    RecordSetLoadResult byScanner;
    const bool scannerReads = whole.Ok() && ScanRecordSetXml(scanned.data(), bytes.size(), byScanner);
    FUZZ_CHECK(read == scannerReads, "the piecewise reader reads what the scanner reads, and only that");
    FUZZ_CHECK(stream.Stopped() == !read, "a piecewise reader that did not read has stopped");
    if (read) {
        const std::shared_ptr<Recordset> records = stream.TakeRecordset();
        FUZZ_CHECK(records != nullptr, "a piecewise read hands back a record set");
        FUZZ_CHECK(SameRecordset(*records, *whole.recordset), "read in pieces, the text gives the rows read whole");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Slowness = MeasureSlowness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const double started = ThreadSeconds();
    const RecordSetLoadResult result = ReadRecordSetXml(bytes);
    const double spent = ThreadSeconds() - started;
    if (spent > TimeBound(size))
        std::fprintf(stderr, "reading %zu bytes took %.3f s of processor time (bound %.3f s)\n", size, spent,
                     TimeBound(size));
    FUZZ_CHECK(spent <= TimeBound(size), "reading takes time linear in the input");
    CheckResultShape(result, size);
    if (result.Ok())
        CheckRoundTrip(*result.recordset);
    CheckReadersAgree(bytes);
    CheckStreamAgrees(bytes, result);

    if (IsValidUtf8(bytes)) {
        const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size));
        const RecordSetLoadResult fromText = ReadRecordSetXml(text);
        FUZZ_CHECK(fromText.status == result.status, "text and its UTF-8 bytes read alike");
        if (result.Ok())
            FUZZ_CHECK(SameRecordset(*result.recordset, *fromText.recordset), "text and its UTF-8 bytes give equal rows");
    }
    return 0;
}
