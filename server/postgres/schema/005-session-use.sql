-- Version 5: when each session was last used, so that a session ends after a time without
-- use as well as at its absolute end (l_expires). 0: not yet noted (a session of version 4),
-- taken as its start.
ALTER TABLE user_sessions ADD COLUMN l_used BIGINT NOT NULL DEFAULT 0;
