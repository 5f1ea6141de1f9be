// Fuzz target: the server's decoding of requests. The first byte picks the business method
// (one more value picks a name the server does not know), the second the user, the rest is
// the request text (UTF-8). Each input runs against a fresh in-memory copy of the seeded
// demonstration database. Any answer will do, but: a failure says why; a record set answered
// travels as XML that reads back; a method that only reads, or any method that fails, leaves
// every table as it was but the audit trail, to which each switch step appends exactly one
// row with its method and code (a reading method leaves every byte as it was); the trail
// replays to the switch records; a success means the user sees the account set and, for a
// switch step, holds the step's grant bit; after every success the switch invariants of the
// server tests hold; and afterwards PRAGMA integrity_check says "ok".
#include "FuzzSupport.h"
#include "OpenStorage.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "DemoDatabase.h"
#include "Directory.h"
#include "RequestText.h"
#include "ReplyCodes.h"
#include "SwitchInvariants.h"
#include "RecordSetXml.h"
#include "SqliteDatabase.h"

#include <QStringList>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Users: the four of the demonstration, then ids that do not exist.
constexpr int64_t Users[] = {1, 2, 3, 4, 0, 99, -1};

// The SQLite connection under a server that was opened on a file name.
sqlite3* SqliteHandle(vqserver::BusinessServer& server)
{
    return static_cast<vqserver::SqliteDatabase&>(server.Database()).Handle();
}

struct Image {
    unsigned char* bytes = nullptr;
    sqlite3_int64 size = 0;
};

// The seeded database as bytes, made once.
const Image& SeededImage()
{
    static const Image image = [] {
        vqserver::BusinessServer seeding(vqserver::OpenStorage(QStringLiteral(":memory:"), vqserver::SqliteOpen::CreateIfMissing));
        vqserver::Demo::SeedIfEmpty(seeding);
        Image made;
        made.bytes = sqlite3_serialize(SqliteHandle(seeding), "main", &made.size, 0);
        FUZZ_CHECK(made.bytes != nullptr && made.size > 0, "the seeded database serialises");
        return made;
    }();
    return image;
}

vqserver::BusinessServer& Server()
{
    static vqserver::BusinessServer* server = new vqserver::BusinessServer(vqserver::OpenStorage(QStringLiteral(":memory:"), vqserver::SqliteOpen::CreateIfMissing));
    return *server;
}

const QStringList& Methods()
{
    static const QStringList methods = vqserver::BusinessServer::MethodNames();
    return methods;
}

// The methods that change the switch records when they succeed.
bool Changes(const QString& method)
{
    return method.endsWith(QStringLiteral("_ZX"));
}

// The switch steps, which append to the audit trail whatever they answer.
bool IsStep(const QString& method)
{
    return method.startsWith(QStringLiteral("LCCP_"));
}

// Every row of every table but the audit trail, as text.
std::string Contents(sqlite3* db)
{
    std::string text;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'audit_trail' ORDER BY name",
                       -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr);
        text += '[' + table + "]\n";
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
                text += value ? value : "NULL";
                text += '\t';
            }
            text += '\n';
        }
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    return text;
}

const std::string& SeededContents();

// The trail's rows as "method code" lines.
std::string TrailText(sqlite3* db)
{
    std::string text;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT vc_method, l_code FROM audit_trail ORDER BY l_id", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        text += std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))) + ' '
            + std::to_string(sqlite3_column_int(rows, 1)) + '\n';
    sqlite3_finalize(rows);
    return text;
}

// Puts a fresh copy of the seeded database under the server's connection.
void LoadSeededDatabase(sqlite3* db)
{
    const Image& image = SeededImage();
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(image.size)));
    FUZZ_CHECK(copy != nullptr, "memory for the database copy");
    std::memcpy(copy, image.bytes, static_cast<size_t>(image.size));
    const int rc = sqlite3_deserialize(db, "main", copy, image.size, image.size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    FUZZ_CHECK(rc == SQLITE_OK, "the database copy loads");
}

bool DatabaseUnchanged(sqlite3* db)
{
    const Image& image = SeededImage();
    sqlite3_int64 size = 0;
    const unsigned char* now = sqlite3_serialize(db, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    return now && size == image.size && std::memcmp(now, image.bytes, static_cast<size_t>(size)) == 0;
}

std::string IntegrityCheck(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    std::string answer;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        answer += line ? line : "";
    }
    sqlite3_finalize(statement);
    return answer;
}

// The grant bit a switch step needs (0 for the methods that need only the right to see).
int StepBit(const QString& method)
{
    if (method.startsWith(QStringLiteral("LCCP_DRZWWC_")))
        return vqserver::GrantBit::DayComplete;
    if (method.startsWith(QStringLiteral("LCCP_QRQH_")))
        return vqserver::GrantBit::Confirm;
    if (method.startsWith(QStringLiteral("LCCP_CXQH_")))
        return vqserver::GrantBit::Undo;
    return 0;
}

// The account set a request names, when the method reads one (nullopt for the encryption table).
std::optional<int64_t> RequestedAccountSet(const QString& method, const QString& request)
{
    if (method == QStringLiteral("Get_SysParam_Encrypt"))
        return std::nullopt;
    const bool list = method == QStringLiteral("Quorvantelix_list");
    const vqserver::RequestText text(request, list ? "Params" : "Param");
    return text.Integer(StepBit(method) ? "l_ztbh" : "FundID", 1, std::numeric_limits<int32_t>::max());
}

// A method that succeeded was one the user may run: the user sees the account set and holds
// the step's bit. Read from the database after the call: no method changes grants.
void CheckGranted(vqserver::BusinessServer& server, const QString& method, const QString& request, int64_t user)
{
    std::optional<int64_t> accountSet;
    try {
        accountSet = RequestedAccountSet(method, request);
    } catch (const vqserver::Refusal&) {
        FUZZ_CHECK(false, "a request that succeeded names its account set");
    }
    std::optional<int> bits;
    server.InReadTransaction([&] {
        vqserver::Directory directory(server.Database());
        FUZZ_CHECK(directory.UserName(user).has_value(), "a success is for a user who exists");
        if (accountSet)
            bits = directory.Grant(user, *accountSet);
    });
    if (!accountSet)
        return;
    FUZZ_CHECK(bits.has_value(), "a success is for a user who sees the account set");
    FUZZ_CHECK((*bits & StepBit(method)) == StepBit(method), "a switch step succeeds only with its grant bit");
}

void CheckInvariants(vqserver::BusinessServer& server)
{
    std::string broken;
    server.InReadTransaction([&] { broken = servertest::BrokenSwitchInvariant(server.Database()); });
    if (!broken.empty())
        std::fprintf(stderr, "switch invariant broken: %s\n", broken.c_str());
    FUZZ_CHECK(broken.empty(), "the switch invariants hold after every success");
}

const std::string& SeededContents()
{
    static const std::string contents = [] {
        vqserver::BusinessServer seeded(vqserver::OpenStorage(QStringLiteral(":memory:"), vqserver::SqliteOpen::CreateIfMissing));
        sqlite3* db = SqliteHandle(seeded);
        LoadSeededDatabase(db);
        return Contents(db);
    }();
    return contents;
}

bool Prepare()
{
    // A key for the mode-2 parameters of this process's in-memory databases only.
    qputenv("VQ_PARAM_KEY", "fuzzKeyText01234");
    SeededImage();
    sqlite3* db = SqliteHandle(Server());
    LoadSeededDatabase(db);
    FUZZ_CHECK(IntegrityCheck(db) == "ok", "the seeded database passes its integrity check");
    CheckInvariants(Server());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const bool prepared = Prepare();
    return prepared ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    LLVMFuzzerInitialize(nullptr, nullptr);   // once; the replay test may not have called it
    const qsizetype pick = data[0] % (Methods().size() + 1);
    // Names are compared exactly: one in other case is unknown.
    const QString method = pick < Methods().size() ? Methods()[pick] : QStringLiteral("lccp_qrqh_zx");
    const int64_t user = Users[data[1] % std::size(Users)];
    const QString request = fuzz::Utf8Text(data + 2, size - 2);

    vqserver::BusinessServer& server = Server();
    sqlite3* db = SqliteHandle(server);
    // A database whose bytes are still the seeded ones is as fresh as a new copy (and keeps
    // its parsed schema and prepared statements, which a new copy would throw away).
    static bool changed = true;
    if (changed)
        LoadSeededDatabase(db);

    const vqserver::ServerReply reply = server.Call(method, request, user);

    if (reply.code < 0)
        FUZZ_CHECK(!reply.message.isEmpty(), "a failure says why");
    if (reply.records) {
        const RecordSetLoadResult back = ReadRecordSetXml(std::string_view(WriteRecordSetXmlUtf8(*reply.records)));
        FUZZ_CHECK(back.Ok(), "an answered record set travels as XML that reads back");
    }
    if (reply.code >= 0) {
        CheckGranted(server, method, request, user);
        // A reading method leaves the state it found, which held the invariants already.
        if (Changes(method))
            CheckInvariants(server);
    }
    changed = !DatabaseUnchanged(db);
    if (!IsStep(method))
        FUZZ_CHECK(!changed, "a reading method leaves the database as it was");
    if (reply.code < 0 || !Changes(method))
        FUZZ_CHECK(Contents(db) == SeededContents(), "a failure or a check leaves every table but the trail as it was");
    // A database failure writes nothing at all, the trail included.
    const bool databaseFailed = reply.code == vqserver::ReplyCode::ServerFault
        || reply.code == vqserver::ReplyCode::DatabaseBusy || reply.code == vqserver::ReplyCode::ConnectionLost;
    if (IsStep(method) && !databaseFailed) {
        FUZZ_CHECK(TrailText(db) == method.toStdString() + ' ' + std::to_string(reply.code) + '\n',
                   "a switch step appends one trail row with its method and code");
        FUZZ_CHECK(vqserver::AuditTrail(server.Database()).ReplayMismatches().isEmpty(),
                   "the trail replays to the switch records");
        FUZZ_CHECK(vqserver::AuditTrail(server.Database()).CheckChain().holds, "the trail's chain holds");
    }
    // The seeded bytes passed the check once; changed ones are checked each time.
    if (changed)
        FUZZ_CHECK(IntegrityCheck(db) == "ok", "the database passes its integrity check");
    return 0;
}
