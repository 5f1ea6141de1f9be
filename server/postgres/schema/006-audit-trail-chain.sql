-- Version 6: the trail numbers, dates and chains its rows itself. An insert gives the fields of
-- the step and leaves l_id, vc_when and vc_chain out (giving them is refused); the trigger adds
-- the row after the last one, numbered one past it, dated by the database clock, and with its
-- chain value: the SHA-256 of the previous row's chain value and the row's own fields, each
-- written as "-" for NULL or "BYTES:TEXT," (its length in UTF-8 bytes, a colon, the text, a
-- comma; numbers in decimal). A row changed, removed or slipped in later breaks the chain from
-- there on. The first chained row's previous value is the number of rows before it. The rows
-- of an older trail stay unchained; its last row is chained now.
ALTER TABLE audit_trail ALTER COLUMN l_id DROP IDENTITY;
ALTER TABLE audit_trail ADD COLUMN vc_chain TEXT;
CREATE FUNCTION vq_trail_field(value TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $body$
    SELECT CASE WHEN value IS NULL THEN '-'
                ELSE octet_length(convert_to(value, 'UTF8'))::text || ':' || value || ',' END
$body$;
CREATE FUNCTION vq_trail_chain(previous TEXT, r audit_trail) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $body$
    SELECT encode(sha256(convert_to(
               vq_trail_field(previous) || vq_trail_field(r.l_id::text) || vq_trail_field(r.vc_when)
            || vq_trail_field(r.l_user::text) || vq_trail_field(r.l_ztbh::text) || vq_trail_field(r.d_qhrq::text)
            || vq_trail_field(r.vc_method) || vq_trail_field(r.l_code::text) || vq_trail_field(r.vc_message)
            || vq_trail_field(r.vc_before) || vq_trail_field(r.vc_after), 'UTF8')), 'hex')
$body$;
ALTER TABLE audit_trail DISABLE TRIGGER audit_trail_no_change;
UPDATE audit_trail AS r SET vc_chain = vq_trail_chain((SELECT COUNT(*) - 1 FROM audit_trail)::text, r)
WHERE r.l_id = (SELECT MAX(l_id) FROM audit_trail);
ALTER TABLE audit_trail ENABLE TRIGGER audit_trail_no_change;
-- Inserts take turns to their commit (a transaction-scoped lock), so each reads the last row
-- committed before it and two at once never fork the chain. In READ COMMITTED only: a
-- snapshot older than the lock could miss the row just committed. The trail is named with its
-- schema: a session's temporary table of the same name would come first in its search path.
CREATE FUNCTION vq_audit_trail_append() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    previous RECORD;
    earlier BIGINT;
BEGIN
    IF NEW.l_id IS NOT NULL OR NEW.vc_when IS NOT NULL OR NEW.vc_chain IS NOT NULL THEN
        RAISE EXCEPTION 'the audit trail sets l_id, vc_when and vc_chain itself';
    END IF;
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'the audit trail is appended to in READ COMMITTED transactions only';
    END IF;
    PERFORM pg_advisory_xact_lock(7301160422);
    EXECUTE format('SELECT l_id, vc_chain FROM %I.%I ORDER BY l_id DESC LIMIT 1', TG_TABLE_SCHEMA, TG_TABLE_NAME)
        INTO previous;
    EXECUTE format('SELECT COUNT(*) FROM %I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO earlier;
    NEW.l_id := COALESCE(previous.l_id, 0) + 1;
    NEW.vc_when := to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"');
    NEW.vc_chain := vq_trail_chain(COALESCE(previous.vc_chain, earlier::text), NEW);
    RETURN NEW;
END
$body$;
CREATE TRIGGER audit_trail_append BEFORE INSERT ON audit_trail
    FOR EACH ROW EXECUTE FUNCTION vq_audit_trail_append();
