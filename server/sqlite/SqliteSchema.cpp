// The SQLite engine's schema, one text per version; PRAGMA user_version numbers it.
#include "SqliteDatabase.h"

#include "Schema.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace vqserver {

namespace {

// Version 1: who may do what, the parameters, the switch records and the accounting facts
// that the switch checks read. Dates are whole OLE day numbers, times OLE day fractions.
constexpr const char* Version1 = R"sql(
CREATE TABLE users(
    l_id    INTEGER PRIMARY KEY,
    vc_name TEXT NOT NULL
);
CREATE TABLE account_sets(
    l_ztbh  INTEGER PRIMARY KEY,
    vc_name TEXT NOT NULL,
    l_kind  INTEGER NOT NULL CHECK (l_kind IN (1, 2))   -- 1 fund, 2 management
);
CREATE TABLE grants(
    l_user  INTEGER NOT NULL REFERENCES users(l_id),
    l_ztbh  INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    l_bits  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (l_user, l_ztbh)
);
CREATE TABLE param_encryption(
    vc_csdm TEXT PRIMARY KEY,
    l_jmfs  INTEGER NOT NULL
);
CREATE TABLE account_params(
    l_ztbh    INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    vc_csdm   TEXT NOT NULL,
    vc_csz    TEXT NOT NULL,      -- as stored: plain, or Base64 of the SM4 ciphertext
    l_keyuser INTEGER,            -- mode 1: the user whose id keys the stored ciphertext
    PRIMARY KEY (l_ztbh, vc_csdm)
);
CREATE TABLE switch_records(
    l_id         INTEGER PRIMARY KEY,
    l_ztbh       INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_qhrq       INTEGER NOT NULL,
    l_drzwwc     INTEGER NOT NULL DEFAULT 0,
    l_lccpqhpzwc INTEGER NOT NULL DEFAULT 0,
    l_qhwc       INTEGER NOT NULL DEFAULT 0,
    l_cxwc       INTEGER NOT NULL DEFAULT 0,
    vc_maker     TEXT NOT NULL DEFAULT '',
    d_sjc        REAL,
    UNIQUE (l_ztbh, d_qhrq)
);
CREATE TABLE tzqxx(
    l_zqid    INTEGER PRIMARY KEY,
    vc_zqdm   TEXT NOT NULL UNIQUE,
    vc_zqmc   TEXT NOT NULL,
    l_zqlbmx4 INTEGER              -- classification under the new rules; NULL until given
);
CREATE TABLE holdings(
    l_ztbh INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_rq   INTEGER NOT NULL,
    l_zqid INTEGER NOT NULL REFERENCES tzqxx(l_zqid),
    n_sl   REAL NOT NULL,
    PRIMARY KEY (l_ztbh, d_rq, l_zqid)
);
CREATE TABLE vouchers(
    l_id   INTEGER PRIMARY KEY,
    l_ztbh INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_rq   INTEGER NOT NULL,
    vc_pzh TEXT NOT NULL,          -- voucher number
    l_sh   INTEGER NOT NULL DEFAULT 0   -- audited
);
CREATE INDEX vouchers_by_day ON vouchers(l_ztbh, d_rq);
CREATE TABLE valuation_tables(
    l_ztbh INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_rq   INTEGER NOT NULL,
    l_qr   INTEGER NOT NULL DEFAULT 0,  -- confirmed
    PRIMARY KEY (l_ztbh, d_rq)
);
CREATE TABLE vat_ledger(
    l_id   INTEGER PRIMARY KEY,
    l_ztbh INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_rq   INTEGER NOT NULL,
    l_zqid INTEGER NOT NULL REFERENCES tzqxx(l_zqid),
    n_je   REAL NOT NULL,
    l_xfl  INTEGER NOT NULL DEFAULT 0   -- carried into the new classification by a switch
);
CREATE INDEX vat_ledger_by_day ON vat_ledger(l_ztbh, d_rq);
CREATE TABLE subject_balances(
    l_ztbh  INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    d_rq    INTEGER NOT NULL,
    vc_kmdm TEXT NOT NULL,
    vc_kmmc TEXT NOT NULL,
    l_xfl   INTEGER NOT NULL CHECK (l_xfl IN (0, 1)),    -- 0 old classification, 1 new
    l_kmlb  INTEGER NOT NULL CHECK (l_kmlb IN (1, 4, 6)), -- asset, capital reserve, profit and loss
    l_lccp  INTEGER NOT NULL DEFAULT 1,                   -- concerns wealth-management products
    n_ye    REAL NOT NULL,
    PRIMARY KEY (l_ztbh, d_rq, vc_kmdm)
);
CREATE TABLE spv_income_subjects(
    l_ztbh  INTEGER NOT NULL REFERENCES account_sets(l_ztbh),
    l_zqid  INTEGER NOT NULL REFERENCES tzqxx(l_zqid),
    vc_kmdm TEXT NOT NULL,         -- lowest-level subject under the class-6 income subject
    vc_kmmc TEXT NOT NULL,
    PRIMARY KEY (l_ztbh, l_zqid, vc_kmdm)
);
)sql";

// Version 2: server settings, such as a fixed database date for demonstrations.
constexpr const char* Version2 = R"sql(
CREATE TABLE settings(
    vc_key   TEXT PRIMARY KEY,
    vc_value TEXT NOT NULL
);
)sql";

// Version 3: the audit trail of the switch steps, append-only.
constexpr const char* Version3 = R"sql(
CREATE TABLE audit_trail(
    l_id       INTEGER PRIMARY KEY,
    vc_when    TEXT NOT NULL,
    l_user     INTEGER NOT NULL,
    l_ztbh     INTEGER,
    d_qhrq     INTEGER,
    vc_method  TEXT NOT NULL,
    l_code     INTEGER NOT NULL,
    vc_message TEXT NOT NULL,
    vc_before  TEXT NOT NULL,
    vc_after   TEXT NOT NULL
);
CREATE INDEX audit_trail_by_account_set ON audit_trail(l_ztbh, l_id);
CREATE TRIGGER audit_trail_no_update BEFORE UPDATE ON audit_trail
BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER audit_trail_no_delete BEFORE DELETE ON audit_trail
BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
)sql";

// Version 4: logins of the network service and their sessions. A password is kept only as
// its Argon2id hash, a session only as the SHA-256 of its token.
constexpr const char* Version4 = R"sql(
CREATE TABLE user_logins(
    vc_login  TEXT PRIMARY KEY,
    l_user    INTEGER NOT NULL UNIQUE REFERENCES users(l_id),
    vc_hash   TEXT NOT NULL,
    l_role    INTEGER NOT NULL DEFAULT 0 CHECK (l_role IN (0, 1)),   -- 0 user, 1 admin
    l_failed  INTEGER NOT NULL DEFAULT 0                             -- failed logins in a row
);
CREATE TABLE user_sessions(
    vc_digest  TEXT PRIMARY KEY,      -- SHA-256 of the token, hex
    l_user     INTEGER NOT NULL REFERENCES users(l_id),
    l_created  INTEGER NOT NULL,      -- Unix seconds
    l_expires  INTEGER NOT NULL,
    l_revoked  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX user_sessions_by_user ON user_sessions(l_user);
)sql";

constexpr const char* Migrations[] = {Version1, Version2, Version3, Version4};
static_assert(std::size(Migrations) == Schema::LatestVersion);

} // namespace

void SqliteDatabase::ApplyMigration(int version)
{
    if (version < 1 || version > static_cast<int>(std::size(Migrations)))
        throw std::logic_error("no SQLite migration to schema version " + std::to_string(version));
    Exec(Migrations[version - 1]);
    if (version == 1) {
        // The schema's creation marks the file as this server's database.
        const std::string mark = "PRAGMA application_id=" + std::to_string(ServerApplicationId);
        Exec(mark.c_str());
    }
    SetUserVersion(version);
}

} // namespace vqserver
