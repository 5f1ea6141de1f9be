#pragma once
// The nine fields of a switch record, for benches that build switch records in memory.
#include "RecordsetBuilder.h"

#include <utility>

// Declares l_id, l_ztbh, d_qhrq, the four flags, VC_MAKER and d_sjc, in the order the
// server's list answers them, the two dates as DATETYPE.
inline void AddSwitchRecordFields(RecordsetBuilder& builder, DataTypeEnum dateType)
{
    const std::pair<const char*, DataTypeEnum> fields[] = {
        {"l_id", adInteger},     {"l_ztbh", adInteger},       {"d_qhrq", dateType},
        {"l_drzwwc", adInteger}, {"l_lccpqhpzwc", adInteger}, {"l_qhwc", adInteger},
        {"l_cxwc", adInteger},   {"VC_MAKER", adVarWChar},    {"d_sjc", dateType},
    };
    for (const auto& [name, type] : fields)
        builder.AddField(name, type);
}

// The same fields as the server's list declares them: l_id the key column (not null, hidden
// when HIDDENKEY), the dates as dates, VC_MAKER 32 characters wide.
inline void AddListedSwitchRecordFields(RecordsetBuilder& builder, bool hiddenKey = false)
{
    RecordsetColumn key{"l_id", adInteger};
    key.nullable = false;
    key.keyColumn = true;
    key.hidden = hiddenKey;
    builder.AddField(key);
    builder.AddField("l_ztbh", adInteger);
    builder.AddField("d_qhrq", adDate);
    for (const char* flag : {"l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc"})
        builder.AddField(flag, adInteger);
    builder.AddField("VC_MAKER", adVarWChar, 0, 0, 32);
    builder.AddField("d_sjc", adDate);
}
