#pragma once
// The accounting rules that confirming or undoing a switch must meet, read from the facts
// of one account set around one switch date. Each broken rule gives one line that starts
// with the rule's number ("1、") and names the offending items.
#include "Storage.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vqserver {

class SwitchRules {
public:
    SwitchRules(Storage& db, int64_t accountSetId, int64_t day)
        : FDb(db), FAccountSet(accountSetId), FDay(day)
    {
    }

    // Confirm: 1 a product ever held has no classification (tzqxx.l_zqlbmx4 empty);
    // 2 holdings, vouchers, confirmed valuation tables or VAT ledger records after the day;
    // 3 old-classification asset, capital reserve or profit-and-loss balances of the
    // products not 0 on the day; 4 a product held the day before lacks its lowest-level
    // class-6 income subject of the special-purpose-vehicle classification.
    QStringList ConfirmBreaks();
    // Undo: 1 holdings, vouchers, VAT ledger records or confirmed valuation tables after the
    // day; 2 the new classification's class 1, 4 and 6 balances of the products are all 0.
    QStringList UndoBreaks();

    // No old-classification balance of the products is left on the day: the vouchers that
    // carry them over to the new subjects are done.
    bool OldBalancesCleared();
    // Numbers of the vouchers of the day that are not audited.
    QStringList UnauditedVouchers();

private:
    QString UnclassifiedProducts();
    QString BusinessAfterDay(const char* ruleNumber, bool vatBeforeValuation);
    QString OldBalancesLeft();
    QString MissingIncomeSubjects();
    QString NewBalancesEmpty();

    Storage& FDb;
    int64_t FAccountSet;
    int64_t FDay;
};

// "a、b、c" for a few items, "a、b、c等共12项" for more.
QString ListItems(const QStringList& items, int shown = 5);

} // namespace vqserver
