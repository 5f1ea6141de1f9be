// Helpers shared by the data-layer tests: small record sets and one-line renderings of them.
#pragma once

#include "Recordset.h"
#include "RecordsetBuilder.h"
#include "TDataSet.h"

#include <QString>
#include <memory>

// Day number of a calendar date-time.
double Day(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);

// Switch records: l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, VC_MAKER, d_sjc.
// Rows (l_id, l_ztbh, day of December 2019, maker): (1,12,1,"ann") (2,12,3,"Bob") (3,7,2,"ann")
// (4,12,2,Null maker) (5,7,1,"bob").
std::shared_ptr<Recordset> MakeSwitchRecords();

// The values of `column` over the whole view, joined by ",": Null as "-".
QString Column(const Recordset& recordset, const QString& column);
// The values of field `field` from the first record to the last, joined by ","; leaves the data
// set on its last record.
QString Column(TDataSet& dataSet, const QString& field);
