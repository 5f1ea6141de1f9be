-- Version 6: the trail numbers, dates and chains its rows itself, one chain per account set
-- (the rows without one form a chain of their own). An insert gives the fields of the step;
-- the trigger below adds the row after the last one, numbered one past it, dated by the
-- database clock, and with its chain value: the SHA-256 (vq_sha256, which the server registers
-- on every connection) of the chain value of the last row of the same account set and the
-- row's own fields, each written as "-" for NULL or "BYTES:TEXT," (its length in UTF-8 bytes,
-- a colon, the text, a comma; numbers in decimal). A row changed, removed or slipped in later
-- breaks its set's chain from there on. The first chained row of a set takes as previous value
-- the number of that set's rows before it. The rows of an older trail stay unchained; each
-- set's last row is chained now.
ALTER TABLE audit_trail ADD COLUMN vc_chain TEXT;
DROP TRIGGER audit_trail_no_update;
UPDATE audit_trail SET vc_chain = vq_sha256(
            CASE WHEN head.previous IS NULL THEN '-' ELSE length(CAST(head.previous AS BLOB)) || ':' || head.previous || ',' END
         || CASE WHEN audit_trail.l_id IS NULL THEN '-' ELSE length(CAST(audit_trail.l_id AS BLOB)) || ':' || audit_trail.l_id || ',' END
         || CASE WHEN audit_trail.vc_when IS NULL THEN '-' ELSE length(CAST(audit_trail.vc_when AS BLOB)) || ':' || audit_trail.vc_when || ',' END
         || CASE WHEN audit_trail.l_user IS NULL THEN '-' ELSE length(CAST(audit_trail.l_user AS BLOB)) || ':' || audit_trail.l_user || ',' END
         || CASE WHEN audit_trail.l_ztbh IS NULL THEN '-' ELSE length(CAST(audit_trail.l_ztbh AS BLOB)) || ':' || audit_trail.l_ztbh || ',' END
         || CASE WHEN audit_trail.d_qhrq IS NULL THEN '-' ELSE length(CAST(audit_trail.d_qhrq AS BLOB)) || ':' || audit_trail.d_qhrq || ',' END
         || CASE WHEN audit_trail.vc_method IS NULL THEN '-' ELSE length(CAST(audit_trail.vc_method AS BLOB)) || ':' || audit_trail.vc_method || ',' END
         || CASE WHEN audit_trail.l_code IS NULL THEN '-' ELSE length(CAST(audit_trail.l_code AS BLOB)) || ':' || audit_trail.l_code || ',' END
         || CASE WHEN audit_trail.vc_message IS NULL THEN '-' ELSE length(CAST(audit_trail.vc_message AS BLOB)) || ':' || audit_trail.vc_message || ',' END
         || CASE WHEN audit_trail.vc_before IS NULL THEN '-' ELSE length(CAST(audit_trail.vc_before AS BLOB)) || ':' || audit_trail.vc_before || ',' END
         || CASE WHEN audit_trail.vc_after IS NULL THEN '-' ELSE length(CAST(audit_trail.vc_after AS BLOB)) || ':' || audit_trail.vc_after || ',' END)
FROM (SELECT CAST(COUNT(*) - 1 AS TEXT) AS previous, MAX(l_id) AS l_id FROM audit_trail GROUP BY l_ztbh) AS head
WHERE audit_trail.l_id = head.l_id;
CREATE TRIGGER audit_trail_no_update BEFORE UPDATE ON audit_trail
BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
-- The insert's own row is dropped (RAISE(IGNORE)) for the one this trigger adds; SQLite fires
-- no trigger again for the insert a trigger makes, unless recursive_triggers is on, and then
-- the insert is refused. A number given with the insert is not used. One connection writes at
-- a time, so the last row read is the last row committed.
CREATE TRIGGER audit_trail_append BEFORE INSERT ON audit_trail
BEGIN
    SELECT RAISE(ABORT, 'the audit trail sets vc_when and vc_chain itself')
    WHERE NEW.vc_when IS NOT NULL OR NEW.vc_chain IS NOT NULL;
    INSERT INTO audit_trail(l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after,
                            vc_chain)
    SELECT next.l_id, next.vc_when, NEW.l_user, NEW.l_ztbh, NEW.d_qhrq, NEW.vc_method, NEW.l_code, NEW.vc_message,
           NEW.vc_before, NEW.vc_after,
           vq_sha256(
            CASE WHEN next.previous IS NULL THEN '-' ELSE length(CAST(next.previous AS BLOB)) || ':' || next.previous || ',' END
         || CASE WHEN next.l_id IS NULL THEN '-' ELSE length(CAST(next.l_id AS BLOB)) || ':' || next.l_id || ',' END
         || CASE WHEN next.vc_when IS NULL THEN '-' ELSE length(CAST(next.vc_when AS BLOB)) || ':' || next.vc_when || ',' END
         || CASE WHEN NEW.l_user IS NULL THEN '-' ELSE length(CAST(NEW.l_user AS BLOB)) || ':' || NEW.l_user || ',' END
         || CASE WHEN NEW.l_ztbh IS NULL THEN '-' ELSE length(CAST(NEW.l_ztbh AS BLOB)) || ':' || NEW.l_ztbh || ',' END
         || CASE WHEN NEW.d_qhrq IS NULL THEN '-' ELSE length(CAST(NEW.d_qhrq AS BLOB)) || ':' || NEW.d_qhrq || ',' END
         || CASE WHEN NEW.vc_method IS NULL THEN '-' ELSE length(CAST(NEW.vc_method AS BLOB)) || ':' || NEW.vc_method || ',' END
         || CASE WHEN NEW.l_code IS NULL THEN '-' ELSE length(CAST(NEW.l_code AS BLOB)) || ':' || NEW.l_code || ',' END
         || CASE WHEN NEW.vc_message IS NULL THEN '-' ELSE length(CAST(NEW.vc_message AS BLOB)) || ':' || NEW.vc_message || ',' END
         || CASE WHEN NEW.vc_before IS NULL THEN '-' ELSE length(CAST(NEW.vc_before AS BLOB)) || ':' || NEW.vc_before || ',' END
         || CASE WHEN NEW.vc_after IS NULL THEN '-' ELSE length(CAST(NEW.vc_after AS BLOB)) || ':' || NEW.vc_after || ',' END)
    FROM (SELECT COALESCE((SELECT MAX(l_id) FROM audit_trail), 0) + 1 AS l_id,
                 strftime('%Y-%m-%dT%H:%M:%fZ', 'now') AS vc_when,
                 COALESCE((SELECT vc_chain FROM audit_trail WHERE l_ztbh IS NEW.l_ztbh ORDER BY l_id DESC LIMIT 1),
                          CAST((SELECT COUNT(*) FROM audit_trail WHERE l_ztbh IS NEW.l_ztbh) AS TEXT)) AS previous) AS next;
    SELECT RAISE(IGNORE);
END;
