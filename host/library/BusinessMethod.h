#pragma once
// Business methods of the server, run through the connection the host installed
// (ServerConnection.h), and the current user.
#include "HostLibExport.h"

#include "Variant.h"

#include <QByteArray>
#include <QString>

#include <memory>

class Recordset;

// Result codes of failures that happen before or instead of the server's answer. Both are
// negative (failures) and differ from -9, the server's "ask the user".
inline constexpr int BusinessNoConnection = -1001;   // no server connection installed
inline constexpr int BusinessCallFailed = -1002;     // the connection failed (threw)
inline constexpr int BusinessBusy = -1003;           // another business method is still running

// The server's answer to a method it does not offer (an older server, another peer).
inline constexpr int BusinessUnknownMethod = -2;

// Runs business method METHOD with an 8-bit request text in the simplified-Chinese code page
// (GBK); see the wide overload.
VQ_HOSTLIB_EXPORT int BussinessMethod(const QString& method, const QByteArray& request8bit,
                                      Variant& data, QString& message);
// A text literal is an 8-bit request.
VQ_HOSTLIB_EXPORT int BussinessMethod(const QString& method, const char* request8bit,
                                      Variant& data, QString& message);
// Runs business method METHOD with REQUEST and answers its code: 0 or more is success, -9
// asks for the user's decision, other negatives are failures. DATA receives the answer's data
// (a record set as XML text, as a String Variant; Unassigned when the answer has none) and
// MESSAGE the text for the user (may be empty).
//
// The call returns when the answer is there. Made on the user-interface thread, the
// connection is called from a worker thread; a call that takes longer than a moment lets the
// windows paint meanwhile, with the hourglass shown, the user's input dropped and, for a long
// call, a small indicator naming the step (ServerCallWait.h), so no user action can run while a
// method is under way. Failures of
// the call itself are answered as values: no connection installed (BusinessNoConnection), an
// error thrown by the connection (BusinessCallFailed), a call made while another one is
// still running (BusinessBusy); MESSAGE then says what happened.
VQ_HOSTLIB_EXPORT int BussinessMethod(const QString& method, const QString& request,
                                      Variant& data, QString& message);
// The same call with the answer's data as it came: the UTF-8 bytes of the record-set XML (empty
// when the answer has none), for XmlToRecordSet; a large list is not widened to text on the way.
VQ_HOSTLIB_EXPORT int BussinessMethod(const QString& method, const QString& request,
                                      QByteArray& data, QString& message);

// Runs business method METHOD, whose data is a record set, as the other overloads do, and reads
// the record set while the data arrives, when the connection hands it in pieces: a large list
// is then never whole in memory as text. RECORDS receives the record set; it stays empty when the
// code is negative (MESSAGE says why), and when the answer has no data or the data is no record
// set: then REASON says where and what failed, as XmlToRecordSet does.
VQ_HOSTLIB_EXPORT int BussinessMethodRecordSet(const QString& method, const QString& request,
                                               std::shared_ptr<Recordset>& records, QString& reason, QString& message);

// The logged-in user's id; -1 when no server connection is installed.
VQ_HOSTLIB_EXPORT int CurrentUserID();

// The text of an 8-bit request in the simplified-Chinese code page (GBK/GB18030).
VQ_HOSTLIB_EXPORT QString DecodeGbk(const QByteArray& text);
