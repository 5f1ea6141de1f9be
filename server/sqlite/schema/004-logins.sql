-- Version 4: logins of the network service and their sessions. A password is kept only as
-- its Argon2id hash, a session only as the SHA-256 of its token.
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
