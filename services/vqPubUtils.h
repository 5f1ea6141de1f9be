#pragma once
// The module's host services: dictionary lists, the account date and the database date.
#include "vqServicesGlobal.h"

#include <QString>
#include <QStringList>

// ---- Dictionary lists ------------------------------------------------------------------

// Fills CODES and CAPTIONS (either may be null; callers hand over empty lists) with the
// entries of server dictionary NAME, through the sibling library; answers the number of
// entries (0, lists untouched, when the sibling library or its function is missing). The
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
