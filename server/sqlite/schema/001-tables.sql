-- Version 1: who may do what, the parameters, the switch records and the accounting facts
-- that the switch checks read. Dates are whole OLE day numbers, times OLE day fractions.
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
