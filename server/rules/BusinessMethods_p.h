#pragma once
// Not API: the server's business-method handlers and what they are given.
#include "AccountParams.h"
#include "BusinessServer.h"
#include "Directory.h"
#include "RecordChunkSink.h"
#include "ReplyCodes.h"
#include "Storage.h"

#include <optional>

namespace vqserver {

// What a handler works with. A handler fills `reply` or throws Refusal.
struct MethodContext {
    Storage& db;
    const QString& request;
    int64_t userId;
    ServerReply& reply;
    Directory directory{db};
    AccountParams params{db};
    // What a switch step noted for the audit trail once its request was read.
    std::optional<int64_t> stepAccountSet;
    std::optional<int64_t> stepDay;
    QString recordBefore;
    // Where a list method may hand its record set in chunks while it reads (then it leaves
    // reply.records nullptr); nullptr when the caller wants the record set whole.
    RecordChunkSink* chunks = nullptr;
};

void ListSwitchRecords(MethodContext& context);
void ListTrail(MethodContext& context);
void CheckDayComplete(MethodContext& context);
void ExecuteDayComplete(MethodContext& context);
void CheckConfirmSwitch(MethodContext& context);
void ExecuteConfirmSwitch(MethodContext& context);
void CheckUndoSwitch(MethodContext& context);
void ExecuteUndoSwitch(MethodContext& context);
void GetAccountSysParam(MethodContext& context);
void GetSysParamEncrypt(MethodContext& context);

} // namespace vqserver
