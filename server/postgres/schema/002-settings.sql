CREATE TABLE settings(
    vc_key   TEXT COLLATE "C" PRIMARY KEY,
    vc_value TEXT NOT NULL
);
