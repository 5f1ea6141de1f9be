// vqserver commands on account sets, users, grants and the encryption table.
#include "AdminCommands_p.h"
#include "CommandLine.h"
#include "RecordTable.h"

#include "BusinessServer.h"
#include "LoginStore.h"
#include "OpenStorage.h"
#include "StorageLocation.h"
#include "ServerAdmin.h"

#include <QHash>

namespace vqserver::Commands {

namespace {

// Answers the id, or writes why not and answers nullopt.
std::optional<int64_t> IdArgument(const QString& text, const char* what, QTextStream& err)
{
    const std::optional<int64_t> id = ParseId(text);
    // The refused word is repeated through ShownWord, so control characters in it cannot break the
    // message line.
    if (!id)
        err << "vqserver: the " << what << " must be a positive whole number, not \"" << ShownWord(text) << "\"\n";
    return id;
}

std::optional<AccountSetKind> KindArgument(const QString& text, QTextStream& err)
{
    // The match is exact, so "Fund" is refused.
    if (text == QStringLiteral("fund"))
        return AccountSetKind::Fund;
    if (text == QStringLiteral("management"))
        return AccountSetKind::Management;
    err << "vqserver: the kind must be fund or management, not \"" << ShownWord(text) << "\"\n";
    return std::nullopt;
}

QString KindWord(AccountSetKind kind)
{
    // The reverse of KindArgument, so the words listed are the ones add and change accept. Every
    // kind other than Fund prints as management; a third kind would need a branch here.
    return kind == AccountSetKind::Fund ? QStringLiteral("fund") : QStringLiteral("management");
}

// A mode, a grant's bits: a small whole number written as digits.
std::optional<int> SmallNumber(const QString& text, int highest)
{
    // Exactly one character is allowed, so "07" and "-1" are refused. With highest 7 the upper
    // bound is the character '7', and "8" fails. The caller must keep highest at 9 or less, since
    // the bound is computed as a character after '0'.
    if (text.size() != 1 || text[0] < u'0' || text[0] > QChar(u'0' + highest))
        return std::nullopt;
    return text[0].unicode() - u'0';
}

} // namespace

int AccountSetList(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    std::vector<QStringList> rows;
    for (const AccountSet& accountSet : ServerAdmin::AccountSets(server))
        rows.push_back({QString::number(accountSet.id), accountSet.name, KindWord(accountSet.kind)});
    // The headings and the cells pushed above are matched only by position, so a new column has to
    // be added to both in the same place. The other lists here work alike.
    call.out << FormatTextTable({QStringLiteral("l_ztbh"), QStringLiteral("vc_name"), QStringLiteral("kind")}, rows);
    return AdminExit::Ok;
}

int AccountSetAdd(const AdminInvocation& call)
{
    const std::optional<int64_t> id = IdArgument(call.arguments[1], "account set", call.err);
    // The kind is looked at only when the id was good, so a command line with two mistakes gets
    // one message.
    const std::optional<AccountSetKind> kind = id ? KindArgument(call.arguments[3], call.err) : std::nullopt;
    if (!id || !kind)
        return AdminExit::Error;
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    ServerAdmin::AddAccountSet(server, *id, call.arguments[2], *kind);
    call.out << "Account set " << *id << " added.\n";
    return AdminExit::Ok;
}

int AccountSetChange(const AdminInvocation& call)
{
    const std::optional<int64_t> id = IdArgument(call.arguments[1], "account set", call.err);
    if (!id)
        return AdminExit::Error;
    // Unset means that no --kind was given, which differs from a kind that was refused: the
    // refused one returns with an error inside the block.
    std::optional<AccountSetKind> kind;
    if (call.options.kind) {
        kind = KindArgument(*call.options.kind, call.err);
        if (!kind)
            return AdminExit::Error;
    }
    // The argument limits of the table cannot demand an option, so a change without anything to
    // change is caught here, before the database is opened.
    if (!call.options.name && !kind) {
        call.err << "vqserver: account-set change needs --name NAME or --kind fund|management\n";
        return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    ServerAdmin::ChangeAccountSet(server, *id, call.options.name, kind);
    call.out << "Account set " << *id << " changed.\n";
    return AdminExit::Ok;
}

int UserList(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    // Logins are indexed by user id so that each user's row below finds its login with one lookup.
    // An id holds one entry: inserting a second login for the same user would replace the first.
    QHash<int64_t, LoginOverview> logins;
    for (LoginOverview& login : LoginStore(server).Overview())
        logins.insert(login.userId, std::move(login));
    std::vector<QStringList> rows;
    for (const ServerAdmin::UserEntry& user : ServerAdmin::Users(server)) {
        QStringList row{QString::number(user.id), user.name};
        // Users without a login are listed too, which is why the users drive the loop and the
        // logins are only looked up.
        if (const auto found = logins.constFind(user.id); found != logins.cend()) {
            const LoginOverview& login = *found;
            row << login.loginName << (login.role == Role::Admin ? QStringLiteral("admin") : QStringLiteral("user"))
                << QString::number(login.failedLogins) << QString::number(login.openSessions)
                << (login.lastUseUnix ? UnixTimeText(*login.lastUseUnix) : QString());
        } else {
            // Five empty cells stand for login, role, failed, sessions and last_used, so this row
            // has seven cells like the others and the columns stay aligned.
            row << QString() << QString() << QString() << QString() << QString();
        }
        rows.push_back(row);
    }
    call.out << FormatTextTable({QStringLiteral("l_id"), QStringLiteral("vc_name"), QStringLiteral("login"),
                                 QStringLiteral("role"), QStringLiteral("failed"), QStringLiteral("sessions"),
                                 QStringLiteral("last_used")},
                                rows);
    return AdminExit::Ok;
}

int UserAdd(const AdminInvocation& call)
{
    const std::optional<int64_t> id = IdArgument(call.arguments[1], "user", call.err);
    if (!id)
        return AdminExit::Error;
    QByteArray password;
    // The password is read only with --login, and before the database is opened, so the storage is
    // not held open while someone types.
    if (call.options.login && !ReadLoginPassword(call, &password))
        return AdminExit::Error;
    // Without a login there is nothing to give the admin role to, so the combination is refused
    // instead of ignored.
    if (!call.options.login && call.options.admin) {
        call.err << "vqserver: --admin goes with --login\n";
        return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    // A taken login is refused before the user is added: the command changes nothing then.
    if (call.options.login) {
        // Any existing owner leads to refusal here, because the id is meant for a new user; moving
        // on to AddUser would already change the database.
        if (const std::optional<LoginRecord> taken = LoginStore(server).Find(*call.options.login)) {
            call.err << "vqserver: the login " << *call.options.login << " already belongs to user " << taken->userId
                     << "; nothing was changed\n";
            return AdminExit::Error;
        }
    }
    ServerAdmin::AddUser(server, *id, call.arguments[2]);
    // From here on the user exists, and the warning about equal names goes to err without changing
    // the exit status. The typed name is compared without its surrounding spaces, and the new
    // user's own id is left out so that it does not match itself.
    call.out << "User " << *id << " added.\n";
    // Two users of one name are told apart only by their ids in every list the desks show.
    for (const ServerAdmin::UserEntry& user : ServerAdmin::Users(server))
        if (user.id != *id && user.name == call.arguments[2].trimmed())
            call.err << "vqserver: warning: user " << user.id << " has the same name " << user.name << "\n";
    // Comes last because the login is attached to the user id that was added above.
    if (call.options.login)
        AddLogin(call, server, *id, password);
    return AdminExit::Ok;
}

int UserChange(const AdminInvocation& call)
{
    const std::optional<int64_t> id = IdArgument(call.arguments[1], "user", call.err);
    if (!id)
        return AdminExit::Error;
    // NAME is an option here and not an argument, so the table's limits let a line without it
    // through and the test has to be made here.
    if (!call.options.name) {
        call.err << "vqserver: user change needs --name NAME\n";
        return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    ServerAdmin::ChangeUser(server, *id, *call.options.name);
    call.out << "User " << *id << " changed.\n";
    return AdminExit::Ok;
}

int GrantList(const AdminInvocation& call)
{
    // Stays unset when ACCOUNT_SET is left out and is handed to Grants that way; a word that is
    // there but is not an id ends the command instead of being dropped.
    std::optional<int64_t> accountSet;
    if (call.arguments.size() > 1) {
        accountSet = IdArgument(call.arguments[1], "account set", call.err);
        if (!accountSet)
            return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    std::vector<QStringList> rows;
    for (const ServerAdmin::GrantEntry& grant : ServerAdmin::Grants(server, accountSet))
        rows.push_back({QString::number(grant.accountSetId), grant.accountSetName, QString::number(grant.userId),
                        grant.userName, QString::number(grant.bits)});
    call.out << FormatTextTable({QStringLiteral("l_ztbh"), QStringLiteral("account set"), QStringLiteral("l_user"),
                                 QStringLiteral("user"), QStringLiteral("bits")},
                                rows);
    return AdminExit::Ok;
}

int GrantSet(const AdminInvocation& call)
{
    const std::optional<int64_t> user = IdArgument(call.arguments[1], "user", call.err);
    // As in AccountSetAdd, the second id is parsed only after a good first one, so only one
    // message is written.
    const std::optional<int64_t> accountSet = user ? IdArgument(call.arguments[2], "account set", call.err) : std::nullopt;
    if (!user || !accountSet)
        return AdminExit::Error;
    // Unset and 0 mean different things: "none" leaves it unset and takes the grant away, while 0
    // is a grant that only lets the user see the account set.
    std::optional<int> bits;
    if (call.arguments[3] != QStringLiteral("none")) {
        // The highest value is all three bits together, 1 + 2 + 4 = 7; for example 5 is 1 + 4, day
        // complete and undo.
        bits = SmallNumber(call.arguments[3], 7);
        if (!bits) {
            call.err << "vqserver: the grant bits must be 0 to 7, or none\n";
            return AdminExit::Error;
        }
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    ServerAdmin::SetGrant(server, *user, *accountSet, bits);
    // Tests whether a value is present, not whether it is zero, so grant 0 is reported as held.
    if (bits)
        call.out << "User " << *user << " holds grant " << *bits << " on account set " << *accountSet << ".\n";
    else
        call.out << "User " << *user << " no longer sees account set " << *accountSet << ".\n";
    return AdminExit::Ok;
}

int EncryptionList(const AdminInvocation& call)
{
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    std::vector<QStringList> rows;
    for (const EncryptedParam& entry : ServerAdmin::EncryptionTable(server))
        rows.push_back({entry.code, QString::number(entry.mode)});
    call.out << FormatTextTable({QStringLiteral("VC_CSDM"), QStringLiteral("L_JMFS")}, rows);
    return AdminExit::Ok;
}

namespace {

// The shared body of add and change, which differ only in the lowest mode they accept and in the
// function applied. The mode is checked before the database is opened.
int ApplyEncryption(const AdminInvocation& call, int lowest,
                    void (*apply)(BusinessServer&, const QString&, int))
{
    const std::optional<int> mode = SmallNumber(call.arguments[2], 2);
    // SmallNumber has already limited the mode to 0 to 2, so only the lower end is left to test:
    // "0" parses to 0, which is below 1 for add and refused, but passes for change.
    if (!mode || *mode < lowest) {
        call.err << "vqserver: the mode must be " << (lowest == 0 ? "0, 1 or 2" : "1 or 2") << '\n';
        return AdminExit::Error;
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    apply(server, call.arguments[1], *mode);
    // The plain wording can only come from change, since add refuses mode 0.
    call.out << "Parameter " << call.arguments[1].toUpper()
             << (*mode == 0 ? QStringLiteral(" is kept plain.\n") : QStringLiteral(" is kept enciphered under mode %1.\n").arg(*mode));
    return AdminExit::Ok;
}

} // namespace

int EncryptionAdd(const AdminInvocation& call)
{
    // Starts at 1 because listing a parameter under mode 0 would list it without enciphering it.
    return ApplyEncryption(call, 1, ServerAdmin::AddEncryption);
}

int EncryptionChange(const AdminInvocation& call)
{
    // Allows 0 so that a listed parameter can go back to plain storage.
    return ApplyEncryption(call, 0, ServerAdmin::ChangeEncryption);
}

} // namespace vqserver::Commands
