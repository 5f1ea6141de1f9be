/*
 * Runs business methods by name, with one transaction for a call. Call finds the name in a fixed
 * table, whose entry gives the function to run and the kind of transaction; the function fills the
 * reply through its MethodContext. Exceptions caught there become reply codes, whereas
 * InWriteTransaction and InReadTransaction let them pass to their caller. The constructors all end
 * in the one that migrates the schema, so methods meet a migrated database.
 */
#include "BusinessServer.h"

#include "BusinessMethods_p.h"
#include "ReplyCodes.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "StorageLocation.h"
#include "Transaction.h"

#include "DataErrors.h"

#include <string_view>

namespace vqserver {

namespace {

struct MethodEntry {
    const char16_t* name;
    bool changes;   // a write transaction; the switch steps lock their account set in it
    void (*run)(MethodContext&);
};

// A method can be called, and is named by MethodNames, once it has an entry here. The Check
// entries are marked as changing too, so they run in a write transaction.
constexpr MethodEntry Methods[] = {
    {u"Quorvantelix_list", false, ListSwitchRecords},
    {u"LCCP_DRZWWC_JY", true, CheckDayComplete},
    {u"LCCP_DRZWWC_ZX", true, ExecuteDayComplete},
    {u"LCCP_QRQH_JY", true, CheckConfirmSwitch},
    {u"LCCP_QRQH_ZX", true, ExecuteConfirmSwitch},
    {u"LCCP_CXQH_JY", true, CheckUndoSwitch},
    {u"LCCP_CXQH_ZX", true, ExecuteUndoSwitch},
    {u"Get_Account_SysParam", false, GetAccountSysParam},
    {u"Get_SysParam_Encrypt", false, GetSysParamEncrypt},
};

// Names are compared exactly, including case; nullptr means there is no such method.
const MethodEntry* FindMethod(const QString& name)
{
    for (const MethodEntry& entry : Methods)
        if (name == QStringView(entry.name))
            return &entry;
    return nullptr;
}

ServerReply Failure(int code, const QString& message)
{
    return {code, message, nullptr};
}

// A busy database gets its own code, so a caller can tell a passing lock from a real fault.
ServerReply DatabaseFailure(const DatabaseError& error)
{
    if (error.IsBusy())
        return Failure(ReplyCode::DatabaseBusy, QStringLiteral("数据库正被其他连接占用，请稍后再试；本次操作未作任何修改"));
    return Failure(ReplyCode::ServerFault,
                   QStringLiteral("数据库错误：%1；本次操作未作任何修改").arg(QString::fromUtf8(error.what())));
}

} // namespace

BusinessServer::BusinessServer(const QString& databasePath, SqliteOpen mode)
    : BusinessServer(std::make_unique<SqliteDatabase>(databasePath, mode))
{
}

BusinessServer::BusinessServer(const StorageLocation& location, SqliteOpen mode)
    : BusinessServer(OpenStorage(location, mode))
{
}

BusinessServer::BusinessServer(std::unique_ptr<Storage> database) : FDb(std::move(database))
{
    // On another engine the cast gives nullptr and FCreated stays false.
    if (const auto* sqlite = dynamic_cast<const SqliteDatabase*>(FDb.get()))
        FCreated = sqlite->Created();
    Schema::Migrate(*FDb);
}

// Defined here because the header only declares Storage, and unique_ptr needs the complete type to
// delete it.
BusinessServer::~BusinessServer() = default;

QStringList BusinessServer::MethodNames()
{
    QStringList names;
    for (const MethodEntry& entry : Methods)
        names.append(QString::fromUtf16(entry.name));
    return names;
}

ServerReply BusinessServer::Call(const QString& method, const QString& request, int64_t userId)
{
    const MethodEntry* entry = FindMethod(method);
    if (!entry)
        return Failure(ReplyCode::UnknownMethod, QStringLiteral("未知的业务方法：%1").arg(method));
    ServerReply reply;
    try {
        Transaction transaction(*FDb, entry->changes ? TransactionKind::Write : TransactionKind::Read);
        MethodContext context{*FDb, request, userId, reply};
        // Looked up inside the transaction, so the check and the method see the same state of the
        // database.
        if (!context.directory.UserName(userId))
            Refuse(ReplyCode::NotFound, QStringLiteral("用户 %1 不存在").arg(userId));
        entry->run(context);
        if (entry->changes && FBeforeCommit)
            FBeforeCommit();
        transaction.Commit();
    } catch (const Refusal& refusal) {
        // The transaction object is already destroyed here. The failure is a new reply, so records
        // the method had put into the old one are dropped.
        return Failure(refusal.Code(), refusal.Message());
    } catch (const DatabaseError& error) {
        // DatabaseError is a std::runtime_error, so this handler must stay above the one for
        // std::exception, or the busy code would be lost.
        return DatabaseFailure(error);
    } catch (const EDataLayerError& error) {
        return Failure(ReplyCode::ServerFault, QStringLiteral("记录集错误：%1").arg(error.Message()));
    } catch (const std::exception& error) {
        return Failure(ReplyCode::ServerFault, QStringLiteral("服务器错误：%1").arg(QString::fromUtf8(error.what())));
    }
    return reply;
}

void BusinessServer::InWriteTransaction(const std::function<void()>& work)
{
    Transaction transaction(*FDb, TransactionKind::Write);
    work();
    transaction.Commit();
}

void BusinessServer::InReadTransaction(const std::function<void()>& work)
{
    Transaction transaction(*FDb, TransactionKind::Read);
    work();
    transaction.Commit();
}

} // namespace vqserver
