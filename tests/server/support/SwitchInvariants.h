#pragma once
// What must hold of the switch state of a server database after every step that succeeded,
// whatever was asked before: the server tests check it after their transitions, and the
// server_request fuzz target after every input; the kill and failover tests across a whole
// database with the audit trail's replay.
#include "StorageLocation.h"

#include <string>

namespace vqserver {
class Storage;
}

namespace servertest {

// Empty when every invariant holds; else the first one broken, with the account set and the
// record it concerns:
// - a switch record's flags are each 0 or 1;
// - a switched record is day complete, vouchers done, and not undone;
// - an account set has at most one switched record;
// - the switch date in force (LCCP_ZGXGFLHSQHRQ) is set exactly when a record is switched,
//   and is that record's date as "yyyy-MM-dd";
// - the VAT ledger records of the switch day in force are carried into the new classification.
// Reads in the caller's transaction, or in its own statements when there is none.
std::string BrokenSwitchInvariant(vqserver::Storage& db);

// The invariants, the audit trail's replay and its chains, read in one snapshot of the
// database at `location`; empty when all hold.
std::string BrokenIntegrity(const vqserver::StorageLocation& location);

} // namespace servertest
