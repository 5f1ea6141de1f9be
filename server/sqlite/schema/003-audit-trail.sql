-- Version 3: the audit trail of the switch steps, append-only.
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
