#include "XmlToRecordSet.h"

#include "RecordSetXml.h"

std::shared_ptr<Recordset> XmlToRecordSet(const QString& xml, QString* reason)
{
    RecordSetLoadResult result = ReadRecordSetXml(xml);
    if (!result.Ok()) {
        if (reason)
            *reason = QStringLiteral("%1 (at %2)").arg(result.description).arg(result.offset);
        return nullptr;
    }
    if (reason)
        reason->clear();
    return std::move(result.recordset);
}
