/*
 * Fills a database that has no account sets with a fixed demonstration: people, products and three
 * account sets, each in a different state around SwitchDay. The public functions open a database
 * in place or build one in a scratch file, and seeding runs through SeedIfEmpty, which looks for
 * account sets, makes sure of the parameter key and then writes everything in one transaction.
 * Seeder writes the rows, AccountParams the parameters and Directory the date, on the same
 * Storage. Seeding again finds the account sets and writes nothing.
 */
#include "DemoDatabase.h"
#include "OpenStorage.h"

#include "AccountParams.h"
#include "Directory.h"
#include "ServerDates.h"
#include "ParamKeyCreation.h"
#include "ReplyCodes.h"
#include "Storage.h"
#include "Statement.h"
#include "StoredText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace vqserver::Demo {

namespace {

// Days are plain integers counted from SwitchDay, so moving SwitchDay moves the demonstration rows
// with it, while these names and the voucher texts stay as they are.
constexpr int Nov29 = SwitchDay - 2;
constexpr int Nov30 = SwitchDay - 1;
constexpr int Dec01 = SwitchDay;
constexpr int Dec02 = SwitchDay + 1;

// Products (tzqxx ids).
enum Product { LC001 = 1, LC002, LC003, LC101, LC102, LC103 };

// Writes the demonstration rows through the server's own prepared statements.
class Seeder {
public:
    // Keeps only a reference: the storage must outlive the seeder, which is why SeedIfEmpty makes
    // both inside its transaction.
    explicit Seeder(Storage& db) : FDb(db) {}

    void User(int id, const QString& name)
    {
        StoredText::Require(name, QStringLiteral("用户名"), 0, true);
        FDb.Prepare("INSERT INTO users(l_id, vc_name) VALUES (?1, ?2)").Bind(1, id).Bind(2, name).Run();
    }
    void AccountSet(int id, const QString& name, AccountSetKind kind)
    {
        StoredText::Require(name, QStringLiteral("账套名称"), 0, true);
        FDb.Prepare("INSERT INTO account_sets(l_ztbh, vc_name, l_kind) VALUES (?1, ?2, ?3)")
            .Bind(1, id)
            .Bind(2, name)
            .Bind(3, static_cast<int>(kind))
            .Run();
    }
    void Grant(int user, int accountSet, int bits)
    {
        FDb.Prepare("INSERT INTO grants(l_user, l_ztbh, l_bits) VALUES (?1, ?2, ?3)")
            .Bind(1, user)
            .Bind(2, accountSet)
            .Bind(3, bits)
            .Run();
    }
    void Product(int id, const QString& code, const QString& name, std::optional<int> classification)
    {
        Statement& insert =
            FDb.Prepare("INSERT INTO tzqxx(l_zqid, vc_zqdm, vc_zqmc, l_zqlbmx4) VALUES (?1, ?2, ?3, ?4)");
        insert.Bind(1, id).Bind(2, code).Bind(3, name);
        // Without a classification parameter 4 is left unbound instead of being given a number
        // such as 0. LC102 is the product seeded this way.
        if (classification)
            insert.Bind(4, *classification);
        insert.Run();
    }
    void Holding(int accountSet, int day, int product, double quantity)
    {
        FDb.Prepare("INSERT INTO holdings(l_ztbh, d_rq, l_zqid, n_sl) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, product)
            .Bind(4, quantity)
            .Run();
    }
    void Voucher(int accountSet, int day, const QString& number, bool audited)
    {
        FDb.Prepare("INSERT INTO vouchers(l_ztbh, d_rq, vc_pzh, l_sh) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, number)
            .Bind(4, audited ? 1 : 0)
            .Run();
    }
    void Valuation(int accountSet, int day, bool confirmed)
    {
        FDb.Prepare("INSERT INTO valuation_tables(l_ztbh, d_rq, l_qr) VALUES (?1, ?2, ?3)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, confirmed ? 1 : 0)
            .Run();
    }
    // The flag defaults to false, so the calls for account sets 12 and 13 leave it out; those for
    // account set 14, already switched, pass true.
    void Vat(int accountSet, int day, int product, double amount, bool newClassification = false)
    {
        FDb.Prepare("INSERT INTO vat_ledger(l_ztbh, d_rq, l_zqid, n_je, l_xfl) VALUES (?1, ?2, ?3, ?4, ?5)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, product)
            .Bind(4, amount)
            .Bind(5, newClassification ? 1 : 0)
            .Run();
    }
    void Balance(int accountSet, int day, const QString& subject, const QString& name, bool newClassification,
                 int subjectClass, double balance)
    {
        // The column l_lccp is the constant 1 in the statement, so eight columns take seven
        // parameters, and parameter 7 fills the eighth column, n_ye.
        FDb.Prepare("INSERT INTO subject_balances(l_ztbh, d_rq, vc_kmdm, vc_kmmc, l_xfl, l_kmlb, l_lccp, n_ye) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, subject)
            .Bind(4, name)
            .Bind(5, newClassification ? 1 : 0)
            .Bind(6, subjectClass)
            .Bind(7, balance)
            .Run();
    }
    // The three old and three new product subjects of a day.
    void Balances(int accountSet, int day, double oldAsset, double oldReserve, double oldIncome, double newAsset,
                  double newReserve, double newIncome)
    {
        // Old and new subjects pair up by code, 1101.05 with 1101.15 and so on, and the class
        // passed is the code's first digit. All six rows are written even for a zero balance, so a
        // zero here is a stored row, not a missing one.
        Balance(accountSet, day, QStringLiteral("1101.05"), QStringLiteral("交易性金融资产-理财产品-成本"), false, 1, oldAsset);
        Balance(accountSet, day, QStringLiteral("4002.05"), QStringLiteral("资本公积-理财产品"), false, 4, oldReserve);
        Balance(accountSet, day, QStringLiteral("6111.05"), QStringLiteral("投资收益-理财产品"), false, 6, oldIncome);
        Balance(accountSet, day, QStringLiteral("1101.15"), QStringLiteral("交易性金融资产-资管产品-成本"), true, 1, newAsset);
        Balance(accountSet, day, QStringLiteral("4002.15"), QStringLiteral("资本公积-资管产品"), true, 4, newReserve);
        Balance(accountSet, day, QStringLiteral("6111.15"), QStringLiteral("投资收益-特殊目的载体"), true, 6, newIncome);
    }
    void IncomeSubject(int accountSet, int product, const QString& subject, const QString& name)
    {
        FDb.Prepare("INSERT INTO spv_income_subjects(l_ztbh, l_zqid, vc_kmdm, vc_kmmc) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, accountSet)
            .Bind(2, product)
            .Bind(3, subject)
            .Bind(4, name)
            .Run();
    }
    void SwitchRecord(int accountSet, int day, bool dayComplete, bool vouchersDone, bool switched, bool undone,
                      int maker, const QDateTime& changedAt)
    {
        // The maker goes in as text, the user id in decimal digits, and the change time as an
        // OleDate number, the form the other day columns are compared in is a plain day.
        FDb.Prepare("INSERT INTO switch_records(l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, "
                    "d_sjc) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .Bind(1, accountSet)
            .Bind(2, day)
            .Bind(3, dayComplete ? 1 : 0)
            .Bind(4, vouchersDone ? 1 : 0)
            .Bind(5, switched ? 1 : 0)
            .Bind(6, undone ? 1 : 0)
            .Bind(7, QString::number(maker))
            .Bind(8, OleDate::FromDateTime(changedAt))
            .Run();
    }

private:
    Storage& FDb;
};

QDateTime At(int day, int hour, int minute)
{
    // Qt reads a date and time given without a zone as local time.
    return QDateTime(OleDate::ToDate(day), QTime(hour, minute));
}

void SeedPeople(Seeder& seed)
{
    seed.User(AdminUser, QStringLiteral("系统管理员"));
    seed.User(ClerkUser, QStringLiteral("张会计"));
    seed.User(ReviewerUser, QStringLiteral("李复核"));
    seed.User(ViewerUser, QStringLiteral("王查询"));
    seed.AccountSet(SwitchAccountSet, QStringLiteral("稳健增利一号基金"), AccountSetKind::Fund);
    seed.AccountSet(RefusalAccountSet, QStringLiteral("成长精选二号基金"), AccountSetKind::Fund);
    seed.AccountSet(SwitchedAccountSet, QStringLiteral("专户理财三号资产管理计划"), AccountSetKind::Management);
    // Bits 7 are 4+2+1 and bits 5 are 4+1, so the reviewer lacks only the bit 2 that the
    // administrator has, on all three account sets.
    for (const int accountSet : {SwitchAccountSet, RefusalAccountSet, SwitchedAccountSet}) {
        seed.Grant(AdminUser, accountSet, 7);
        seed.Grant(ReviewerUser, accountSet, 5);
    }
    // Account set 14 is left out, so the clerk and the viewer have no grant row there. On 12 and
    // 13 the viewer does have a row, with no bit set, which keeps "granted nothing" apart from "no
    // grant".
    for (const int accountSet : {SwitchAccountSet, RefusalAccountSet}) {
        seed.Grant(ClerkUser, accountSet, 1);
        seed.Grant(ViewerUser, accountSet, 0);
    }
}

void SeedProducts(Seeder& seed)
{
    seed.Product(LC001, QStringLiteral("LC001"), QStringLiteral("朝朝盈理财一号"), 1);
    seed.Product(LC002, QStringLiteral("LC002"), QStringLiteral("鑫稳利固收增强"), 2);
    seed.Product(LC003, QStringLiteral("LC003"), QStringLiteral("嘉鑫封闭式理财"), 1);
    seed.Product(LC101, QStringLiteral("LC101"), QStringLiteral("稳富季季开"), 1);
    seed.Product(LC102, QStringLiteral("LC102"), QStringLiteral("稳享双月盈"), std::nullopt);
    seed.Product(LC103, QStringLiteral("LC103"), QStringLiteral("安心半年定开"), 2);
}

// Account set 12: the balances of the old product subjects were carried over on the switch
// day, nothing was booked after it, and every product has its income subject.
void SeedSwitchAccountSet(Seeder& seed)
{
    const int id = SwitchAccountSet;
    for (const int day : {Nov29, Nov30, Dec01}) {
        seed.Holding(id, day, LC001, 1000000);
        seed.Holding(id, day, LC002, 500000);
        seed.Valuation(id, day, true);
        seed.Vat(id, day, LC001, 120.5);
        seed.Vat(id, day, LC002, 64.25);
    }
    // Numbering starts again each day, so the same number on two days means two vouchers; only the
    // day tells them apart.
    seed.Voucher(id, Nov30, QStringLiteral("记-0001"), true);
    seed.Voucher(id, Nov30, QStringLiteral("记-0002"), true);
    seed.Voucher(id, Dec01, QStringLiteral("记-0001"), true);
    seed.Voucher(id, Dec01, QStringLiteral("记-0002"), true);
    seed.Voucher(id, Dec01, QStringLiteral("记-0003"), true);
    // The asset balance matches the quantities held, 1000000 + 500000. On the switch day the old
    // subjects fall to 0 and the new ones show the same 1500000 and 32000, with income at 4350
    // after 4100.
    seed.Balances(id, Nov30, 1500000, 32000, 4100, 0, 0, 0);
    seed.Balances(id, Dec01, 0, 0, 0, 1500000, 32000, 4350);
    seed.IncomeSubject(id, LC001, QStringLiteral("6111.15.01"), QStringLiteral("投资收益-特殊目的载体-朝朝盈理财一号"));
    seed.IncomeSubject(id, LC002, QStringLiteral("6111.15.02"), QStringLiteral("投资收益-特殊目的载体-鑫稳利固收增强"));
    // History: a day completed earlier, and a switch that was confirmed and undone.
    seed.SwitchRecord(id, SwitchDay - 31, true, false, false, false, AdminUser, At(SwitchDay - 30, 9, 12));
    // The undone switch has the switched flag off and the undone flag on, while the flags for the
    // day and the vouchers stay set. In both history records the change time falls on the day
    // after the record's day: 16 days before the switch day, changed 15 days before it.
    seed.SwitchRecord(id, SwitchDay - 16, true, true, false, true, ReviewerUser, At(SwitchDay - 15, 16, 40));
}

// Account set 13: a product without classification, business after the switch day, old
// balances not carried over, a product held the day before without its income subject, and
// unaudited vouchers on 2019-12-02.
void SeedRefusalAccountSet(Seeder& seed)
{
    const int id = RefusalAccountSet;
    for (const int day : {Nov30, Dec01, Dec02})
        seed.Holding(id, day, LC101, 800000);
    // LC102, the product without classification, is held on the switch day only, so the days
    // before and after it do not show that case.
    seed.Holding(id, Dec01, LC102, 200000);
    seed.Holding(id, Nov30, LC103, 300000);
    seed.Holding(id, Dec01, LC103, 300000);
    // Only LC101 gets an income subject. LC103, held on Nov30 and Dec01, is the product that lacks
    // one; adding a row for it here would remove that case from the demonstration.
    seed.IncomeSubject(id, LC101, QStringLiteral("6111.15.11"), QStringLiteral("投资收益-特殊目的载体-稳富季季开"));
    seed.Voucher(id, Dec01, QStringLiteral("记-0001"), true);
    seed.Voucher(id, Dec02, QStringLiteral("记-0001"), true);
    seed.Voucher(id, Dec02, QStringLiteral("记-0002"), false);
    seed.Voucher(id, Dec02, QStringLiteral("记-0003"), false);
    seed.Valuation(id, Dec01, true);
    seed.Valuation(id, Dec02, true);
    seed.Vat(id, Dec01, LC101, 88);
    seed.Vat(id, Dec02, LC101, 91.2);
    // The old asset and income balances are still 500000 and 1200.5 on the switch day while the
    // new subjects are 0, the reverse of account set 12 on that day.
    seed.Balances(id, Dec01, 500000, 0, 1200.5, 0, 0, 0);
    seed.SwitchRecord(id, Dec01, true, false, false, false, ClerkUser, At(Dec01, 18, 5));
}

// Account set 14: the switch of 2019-12-01 is in force, business went on after it, and the
// new subjects hold no balance on the switch day.
void SeedSwitchedAccountSet(Seeder& seed)
{
    const int id = SwitchedAccountSet;
    for (const int day : {Nov30, Dec01, Dec02})
        seed.Holding(id, day, LC003, 2000000);
    seed.IncomeSubject(id, LC003, QStringLiteral("6111.15.21"), QStringLiteral("投资收益-特殊目的载体-嘉鑫封闭式理财"));
    seed.Voucher(id, Dec02, QStringLiteral("记-0001"), true);
    seed.Valuation(id, Dec01, true);
    seed.Valuation(id, Dec02, true);
    seed.Vat(id, Dec01, LC003, 240, true);
    seed.Vat(id, Dec02, LC003, 236.4, true);
    // Stores six rows of zero, so the subjects exist on the switch day but carry nothing.
    seed.Balances(id, Dec01, 0, 0, 0, 0, 0, 0);
    // This record, the switch date set in SeedParams and the flag on the two ledger rows above
    // describe the same switch; change them together.
    seed.SwitchRecord(id, Dec01, true, true, true, false, AdminUser, At(Dec01, 17, 30));
}

void SeedParams(Storage& db)
{
    AccountParams params(db);
    // The modes come before the values, so that each later Set of these two parameters finds its
    // mode already in place.
    params.SetEncryptionMode(ModeOneParam(), 1);
    params.SetEncryptionMode(ModeTwoParam(), 2);
    params.Set(SwitchAccountSet, SwitchDateParam(), QString(), AdminUser);
    params.Set(RefusalAccountSet, SwitchDateParam(), QString(), AdminUser);
    // Account set 14 alone is given a day, the same Dec01 as in its switch record.
    params.Set(SwitchedAccountSet, SwitchDateParam(), OleDate::DayText(Dec01), AdminUser);
    params.Set(SwitchAccountSet, ModeOneParam(), QStringLiteral("6222 0202 0011 2233"), AdminUser);
    params.Set(SwitchAccountSet, ModeTwoParam(), QStringLiteral("ZJ-12-0001"), AdminUser);
    params.Set(RefusalAccountSet, ModeTwoParam(), QStringLiteral("ZJ-13-0001"), AdminUser);
}

bool HasAccountSets(Storage& db)
{
    // The inner LIMIT 1 makes the count 0 or 1, so the check costs the same however many account
    // sets there are. Some SQL dialects demand the alias on the inner query.
    return db.Prepare("SELECT COUNT(*) FROM (SELECT 1 FROM account_sets LIMIT 1) AS any_set").ScalarInt64().value_or(0) != 0;
}

} // namespace

// Empty means no row in account_sets; other tables are not looked at. The first check runs in a
// read transaction, so a filled database causes neither a key file nor a write lock. The result
// can say that a key file was created and yet nothing seeded, when another connection seeds
// between the two checks.
SeedResult SeedIfEmpty(BusinessServer& server)
{
    SeedResult result;
    bool empty = false;
    server.InReadTransaction([&] { empty = !HasAccountSets(server.Database()); });
    if (!empty)
        return result;
    const EnsuredParamKey key = EnsureParamKey();
    // A key failure ends the call here, before the write transaction has begun, so no row has been
    // written.
    if (!key.key.Ok())
        throw std::runtime_error(key.key.error.toStdString());
    result.createdKeyFile = key.createdFile;
    try {
        server.InWriteTransaction([&] {
        Storage& db = server.Database();
        // Another connection may have seeded meanwhile; the write lock makes this check final.
        if (HasAccountSets(db))
            return;
        Seeder seed(db);
        SeedPeople(seed);
        SeedProducts(seed);
        SeedSwitchAccountSet(seed);
        SeedRefusalAccountSet(seed);
        SeedSwitchedAccountSet(seed);
        SeedParams(db);
        // Set in the same transaction as the rows, so the date of 9:30 on the switch day and the
        // data built around that day appear together.
        Directory(db).SetFixedDatabaseDate(OleDate::FromDateTime(At(SwitchDay, 9, 30)));
        result.seeded = true;
        });
    } catch (const Refusal& refusal) {
        // A Refusal leaves as a runtime_error with the same message, like the key failure above;
        // other exceptions pass unchanged.
        throw std::runtime_error(refusal.Message().toStdString());
    }
    return result;
}

SeedResult CreateDemoDatabase(const QString& path)
{
    return CreateDemoDatabase(StorageLocation::SqliteFile(path));
}

// Works on the database in place, so others can open it before the rows are there. Calling it
// again on a seeded database reports seeded as false.
SeedResult CreateDemoDatabase(const StorageLocation& location)
{
    BusinessServer server(OpenStorage(location, SqliteOpen::CreateIfMissing));
    return SeedIfEmpty(server);
}

namespace {

// Removes a SQLite file together with the write-ahead log, shared memory and rollback journal that
// may lie beside it. Results are ignored because some of these files are normally absent.
void RemoveDatabaseFiles(const QByteArray& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((path + suffix).constData());
}

// Builds the demonstration whole in a new file beside `path` and links it in under `path`, so
// that a host starting at the same moment finds either no database or the whole of one. Of
// two first starts exactly one links its file; the other drops its own and uses the winner's.
SeedResult CreateDemoDatabaseBeside(const QString& path)
{
    // The scratch file lies in the same directory as the target because a hard link cannot cross
    // file systems. mkostemp replaces the six X in place, so scratch then holds the real, unique
    // name; only that name is needed, and the descriptor is closed at once.
    QByteArray scratch = QFile::encodeName(path) + ".new-XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        throw DatabaseError(DatabaseError::Kind::Failed,
                            "cannot create a file beside " + path.toStdString() + ": " + std::strerror(errno));
    ::close(fd);
    SeedResult result;
    try {
        // Closed before the link: the last connection's close writes the log into the file.
        BusinessServer server(OpenStorage(StorageLocation::SqliteFile(QFile::decodeName(scratch)),
                                          SqliteOpen::CreateIfMissing));
        result = SeedIfEmpty(server);
    } catch (...) {
        // The server was destroyed when the exception left the try block, so its connections no
        // longer use the files removed here.
        RemoveDatabaseFiles(scratch);
        throw;
    }
    // Unlike a rename, link fails with EEXIST instead of replacing a file that is already there;
    // this is what lets exactly one of two starts win.
    const int linked = ::link(scratch.constData(), QFile::encodeName(path).constData());
    // Saved at once, since the unlink calls in the cleanup can overwrite errno.
    const int linkError = errno;
    // After a successful link the file has two names, so removing the scratch name leaves the data
    // under path.
    RemoveDatabaseFiles(scratch);
    if (linked == 0)
        return result;
    // Losing the race is no failure: nothing of this database is kept, but a key file made on the
    // way still exists and is reported.
    if (linkError == EEXIST)
        return {false, result.createdKeyFile};
    throw DatabaseError(DatabaseError::Kind::Failed,
                        "cannot create " + path.toStdString() + ": " + std::strerror(linkError));
}

} // namespace

SeedResult CreateDemoDatabaseIfNew(const QString& path)
{
    // Only a first look: if another process creates the file after it, the link decides.
    if (!QFileInfo::exists(path))
        return CreateDemoDatabaseBeside(path);
    BusinessServer server(OpenStorage(path, SqliteOpen::CreateIfMissing));
    // An existing database is left alone even when it has no account sets; only one that this
    // opening created is seeded.
    if (!server.DatabaseCreated())
        return {};
    return SeedIfEmpty(server);
}

} // namespace vqserver::Demo
