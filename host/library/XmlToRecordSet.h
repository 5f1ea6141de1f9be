#pragma once
// Turning a business method's data (record-set XML) into a record set.
#include "HostLibExport.h"

#include "Recordset.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The record set of XML, positioned on its first row; nullptr on bad input (not the record-set
// format, malformed, bad values), and then REASON (when given) says where and what failed.
VQ_HOSTLIB_EXPORT std::shared_ptr<Recordset> XmlToRecordSet(const QString& xml, QString* reason = nullptr);
// The same from the UTF-8 bytes of the XML (a business method's data as it came); offsets in
// REASON count bytes.
VQ_HOSTLIB_EXPORT std::shared_ptr<Recordset> XmlToRecordSet(const QByteArray& utf8, QString* reason = nullptr);
