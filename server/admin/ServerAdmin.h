#pragma once
// Administration of a server database outside the business methods (the admin command
// line, demonstrations, tests). Each call is one write transaction; refusals are thrown as
// Refusal, database failures as DatabaseError.
#include "AccountParams.h"
#include "BusinessServer.h"
#include "Directory.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver::ServerAdmin {

// The longest user or account set name, in characters.
constexpr int MaxNameLength = 100;

struct UserEntry {
    int64_t id = 0;
    QString name;
};

struct GrantEntry {
    int64_t userId = 0;
    QString userName;
    int64_t accountSetId = 0;
    QString accountSetName;
    int bits = 0;
};

QList<AccountSet> AccountSets(BusinessServer& server);
// Refuses an id already taken, and a name that is empty, too long or not storable.
void AddAccountSet(BusinessServer& server, int64_t id, const QString& name, AccountSetKind kind);
// Changes what is given; refuses an account set that does not exist.
void ChangeAccountSet(BusinessServer& server, int64_t id, const std::optional<QString>& name,
                      std::optional<AccountSetKind> kind);

QList<UserEntry> Users(BusinessServer& server);
void AddUser(BusinessServer& server, int64_t id, const QString& name);
void ChangeUser(BusinessServer& server, int64_t id, const QString& name);

// Every grant, or those on one account set.
QList<GrantEntry> Grants(BusinessServer& server, std::optional<int64_t> accountSetId);
// Gives the user the grant bits (0 to 7; 0: sees the account set only) on the account set, or
// (nullopt) takes the grant away, so that the user no longer sees it.
void SetGrant(BusinessServer& server, int64_t userId, int64_t accountSetId, std::optional<int> bits);

QList<EncryptedParam> EncryptionTable(BusinessServer& server);
// Lists a parameter as enciphered (mode 1 or 2); refuses one already listed.
void AddEncryption(BusinessServer& server, const QString& name, int mode);
// Changes the mode of a listed parameter (0 unlists it); refuses one not listed.
void ChangeEncryption(BusinessServer& server, const QString& name, int mode);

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
