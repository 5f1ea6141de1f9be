-- Version 4: logins of the network service and their sessions. A password is kept only as
-- its Argon2id hash, a session only as the SHA-256 of its token.
CREATE TABLE user_logins(
    vc_login  TEXT PRIMARY KEY,
    l_user    BIGINT NOT NULL UNIQUE REFERENCES users(l_id),
    vc_hash   TEXT NOT NULL,
    l_role    INTEGER NOT NULL DEFAULT 0 CHECK (l_role IN (0, 1)),
    l_failed  INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE user_sessions(
    vc_digest  TEXT PRIMARY KEY,
    l_user     BIGINT NOT NULL REFERENCES users(l_id),
    l_created  BIGINT NOT NULL,
    l_expires  BIGINT NOT NULL,
    l_revoked  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX user_sessions_by_user ON user_sessions(l_user);
