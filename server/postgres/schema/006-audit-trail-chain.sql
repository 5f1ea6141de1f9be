-- Version 6: the trail numbers, dates and chains its rows itself, one chain per account set
-- (the rows without one form a chain of their own). An insert gives the fields of the step
-- and leaves l_id, vc_when and vc_chain out (giving them is refused); the trigger numbers the
-- row from a sequence only it uses, dates it by the database clock, and sets its chain value:
-- the SHA-256 of the chain value of the last row of the same account set and the row's own
-- fields, each written as "-" for NULL or "BYTES:TEXT," (its length in UTF-8 bytes, a colon,
-- the text, a comma; numbers in decimal). A row changed, removed or slipped in later breaks
-- its set's chain from there on. The first chained row of a set takes as previous value the
-- number of that set's rows before it. The rows of an older trail stay unchained; each set's
-- last row is chained now.
ALTER TABLE audit_trail ALTER COLUMN l_id DROP IDENTITY;
ALTER TABLE audit_trail ADD COLUMN vc_chain TEXT;
CREATE SEQUENCE audit_trail_number OWNED BY audit_trail.l_id;
SELECT setval('audit_trail_number', COALESCE(MAX(l_id), 0) + 1, false) FROM audit_trail;
REVOKE ALL ON SEQUENCE audit_trail_number FROM PUBLIC;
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
UPDATE audit_trail AS r
SET vc_chain = vq_trail_chain((SELECT COUNT(*) - 1 FROM audit_trail AS s WHERE s.l_ztbh IS NOT DISTINCT FROM r.l_ztbh)::text, r)
WHERE r.l_id IN (SELECT MAX(l_id) FROM audit_trail GROUP BY l_ztbh);
ALTER TABLE audit_trail ENABLE TRIGGER audit_trail_no_change;
-- The inserts of one account set take turns to their commit (a transaction-scoped lock on the
-- set's key, in a key space of the trail's own), so each reads its set's last row committed
-- before it and two at once never fork a chain; inserts of different sets never wait for each
-- other. In READ COMMITTED only: a snapshot older than the lock could miss the row just
-- committed. The function runs as the owner, who alone may draw from the sequence, with a
-- search path of the trail's schema and, last, the session's temporary tables: a session's
-- table or sequence named like the trail's does not stand in for it.
CREATE FUNCTION vq_audit_trail_append() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
    last_chain TEXT;
    earlier BIGINT;
BEGIN
    IF NEW.l_id IS NOT NULL OR NEW.vc_when IS NOT NULL OR NEW.vc_chain IS NOT NULL THEN
        RAISE EXCEPTION 'the audit trail sets l_id, vc_when and vc_chain itself';
    END IF;
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'the audit trail is appended to in READ COMMITTED transactions only';
    END IF;
    IF NEW.l_ztbh IS NULL THEN
        PERFORM pg_advisory_xact_lock(73011605, 0);
        SELECT vc_chain INTO last_chain FROM audit_trail WHERE l_ztbh IS NULL ORDER BY l_id DESC LIMIT 1;
    ELSE
        -- Sets whose ids differ by a multiple of 2^31 share a key: they take turns, no more.
        PERFORM pg_advisory_xact_lock(73011604, (NEW.l_ztbh % 2147483648)::integer);
        SELECT vc_chain INTO last_chain FROM audit_trail WHERE l_ztbh = NEW.l_ztbh ORDER BY l_id DESC LIMIT 1;
    END IF;
    IF last_chain IS NULL THEN
        SELECT COUNT(*) INTO earlier FROM audit_trail WHERE l_ztbh IS NOT DISTINCT FROM NEW.l_ztbh;
    END IF;
    NEW.l_id := nextval('audit_trail_number');
    NEW.vc_when := to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"');
    NEW.vc_chain := vq_trail_chain(COALESCE(last_chain, earlier::text), NEW);
    RETURN NEW;
END
$body$;
DO $do$
BEGIN
    EXECUTE format('ALTER FUNCTION vq_audit_trail_append() SET search_path = %I, pg_temp', current_schema());
END
$do$;
CREATE TRIGGER audit_trail_append BEFORE INSERT ON audit_trail
    FOR EACH ROW EXECUTE FUNCTION vq_audit_trail_append();
