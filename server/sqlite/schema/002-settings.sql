-- Version 2: server settings, such as a fixed database date for demonstrations.
CREATE TABLE settings(
    vc_key   TEXT PRIMARY KEY,
    vc_value TEXT NOT NULL
);
