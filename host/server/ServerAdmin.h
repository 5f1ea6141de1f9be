#pragma once
// Administration of a server database outside the business methods (the admin command
// line, demonstrations, tests). Each call is one write transaction; refusals are thrown as
// Refusal, database failures as DatabaseError.
#include "BusinessServer.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver::ServerAdmin {

// Stores an account parameter as `userId` sets it: enciphered when the encryption table
// lists it (mode 1 keyed with that user's id, mode 2 with the key setting). The name is
// upper-cased.
void SetParam(BusinessServer& server, int64_t accountSetId, const QString& name, const QString& value,
              int64_t userId);
// Lists (mode 1 or 2) or unlists (mode 0) a parameter as enciphered. Values already stored
// are enciphered or deciphered to match.
void SetEncryptionMode(BusinessServer& server, const QString& name, int mode);
// Fixes the database date (an OLE day number), or goes back to the clock with nullopt.
void SetDatabaseDate(BusinessServer& server, std::optional<double> dayNumber);

} // namespace vqserver::ServerAdmin
