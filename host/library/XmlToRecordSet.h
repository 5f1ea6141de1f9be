#pragma once
// Turning a business method's data (record-set XML) into a record set.
#include "HostLibExport.h"

#include "Recordset.h"

#include <QString>

#include <memory>

// The record set of XML, positioned on its first row; nullptr on bad input (not the record-set
// format, malformed, bad values), and then REASON (when given) says where and what failed.
VQ_HOSTLIB_EXPORT std::shared_ptr<Recordset> XmlToRecordSet(const QString& xml, QString* reason = nullptr);
