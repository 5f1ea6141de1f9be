-- Version 3: the audit trail of the switch steps, append-only: triggers refuse UPDATE, DELETE
-- and TRUNCATE, and no role gets those rights through PUBLIC (grant the server's role SELECT
-- and INSERT only).
CREATE TABLE audit_trail(
    l_id       BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    vc_when    TEXT NOT NULL,
    l_user     BIGINT NOT NULL,
    l_ztbh     BIGINT,
    d_qhrq     INTEGER,
    vc_method  TEXT NOT NULL,
    l_code     INTEGER NOT NULL,
    vc_message TEXT NOT NULL,
    vc_before  TEXT NOT NULL,
    vc_after   TEXT NOT NULL
);
CREATE INDEX audit_trail_by_account_set ON audit_trail(l_ztbh, l_id);
CREATE FUNCTION vq_audit_trail_refuse() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
    RAISE EXCEPTION 'the audit trail is append-only';
END
$body$;
CREATE TRIGGER audit_trail_no_change BEFORE UPDATE OR DELETE ON audit_trail
    FOR EACH ROW EXECUTE FUNCTION vq_audit_trail_refuse();
CREATE TRIGGER audit_trail_no_truncate BEFORE TRUNCATE ON audit_trail
    FOR EACH STATEMENT EXECUTE FUNCTION vq_audit_trail_refuse();
REVOKE UPDATE, DELETE, TRUNCATE ON audit_trail FROM PUBLIC;
