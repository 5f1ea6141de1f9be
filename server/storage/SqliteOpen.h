#pragma once

namespace vqserver {

// Whether opening a path that does not exist makes a new database there. Only the
// demonstration's creation and the host's own default database do; every other open of a
// missing path fails, so a mistyped path never leaves a new file behind.
enum class SqliteOpen { Existing, CreateIfMissing };

} // namespace vqserver
