#pragma once
// The module's host services: dictionary lists, the account date and the database date, and
// account system parameters with their deciphering.
#include "vqServicesGlobal.h"

#include <QString>
#include <QStringList>

// ---- Dictionary lists ------------------------------------------------------------------

// Fills CODES and CAPTIONS (either may be null; callers hand over empty lists) with the
// entries of server dictionary NAME, through the sibling library; answers the number of
// entries (0, lists untouched, when the sibling library or its function is missing, or when
// NAME holds a zero character or one that GBK, the sibling library's code page, cannot
// write). The
// captions of the account-set dictionaries ("用户账套", "基金账套", "管理账套") show their codes
// in front ("12_基金A"); other dictionaries keep their captions.
VQ_SERVICES_EXPORT int FillDictionary(const QString& name, QStringList* codes, QStringList* captions);
// The same, with SHOWKEY deciding whether captions show their codes.
VQ_SERVICES_EXPORT int FillDictionary(const QString& name, QStringList* codes, QStringList* captions, bool showKey);

// ---- Dates -----------------------------------------------------------------------------

// The current account date: the database date moved by "AccountDateStep" (section "SysInfo"
// of the ini file named after the host executable, 0 when missing) days, as a whole day.
VQ_SERVICES_EXPORT double CurrentAccountDate();
// The server's current date and time through the sibling library, or the local date and time
// when it does not offer one.
VQ_SERVICES_EXPORT double DatabaseDate();

// ---- Account system parameters ---------------------------------------------------------

// The code GetAccountSysParam answers for a success whose data is there but is no record set.
inline constexpr int ParamAnswerUnreadable = -1101;

// Reads system parameter NAME (sent with a to z in capitals) of account set ACCOUNTSETID
// from the server into VALUE: the first field of the answer's first record, or DEFAULTVALUE
// when the request fails or answers no data or no record; deciphered when the server lists the
// parameter as encrypted. Answers the business method's code; on a negative code the server's
// message, if any, has been shown. A success whose data is there but cannot be read as a
// record set is a failure: its reason is shown in a warning captioned "获取参数", VALUE is
// DEFAULTVALUE and the answer is ParamAnswerUnreadable.
VQ_SERVICES_EXPORT int GetAccountSysParam(int accountSetId, const QString& name, const QString& defaultValue,
                                          QString& value);
// The same, answering only the value.
VQ_SERVICES_EXPORT QString AccountSysParam(int accountSetId, const QString& name, const QString& defaultValue);
// Makes sure the process-wide table of encrypted parameters ("Get_SysParam_Encrypt") is
// loaded; False only for the name "QYGMSF" (exactly so written), which is never looked up in
// the table. A successful load is kept until the module is unloaded; a failed one is shown in
// a box and tried again at the next call.
VQ_SERVICES_EXPORT bool LoadEncryptedParams(const QString& name);
// Deciphers TEXT with the key of encryption mode MODE into VALUE: 1 keys with the current
// user's id, 2 with the installation's key setting (ParamKeySetting.h), any other mode gives
// TEXT as it is (True). On False VALUE is TEXT unchanged. A key setting that cannot be read, and
// a key under which a value deciphers to bytes that are no text (not the key the server
// enciphered with), are each reported once per module life, without the key.
VQ_SERVICES_EXPORT bool DecryptParamValue(const QString& text, quint8 mode, QString& value);
