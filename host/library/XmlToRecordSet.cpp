/*
 * Parses record-set XML through ReadRecordSetXml and hands the record set over as a pointer, or
 * puts a failure's description and offset into the reason text.
 */
#include "XmlToRecordSet.h"

#include "RecordSetXml.h"

namespace {

std::shared_ptr<Recordset> RecordsetOrReason(RecordSetLoadResult result, QString* reason)
{
    if (!result.Ok()) {
        if (reason)
            *reason = QStringLiteral("%1 (at %2)").arg(result.description).arg(result.offset);
        return nullptr;
    }
    // Success empties the reason, so text from an earlier failure does not linger.
    if (reason)
        reason->clear();
    return std::move(result.recordset);
}

}  // namespace

std::shared_ptr<Recordset> XmlToRecordSet(const QString& xml, QString* reason)
{
    return RecordsetOrReason(ReadRecordSetXml(xml), reason);
}

std::shared_ptr<Recordset> XmlToRecordSet(const QByteArray& utf8, QString* reason)
{
    return RecordsetOrReason(ReadRecordSetXml(utf8), reason);
}
