/*
 * Builds the five-row sample record set and renders one column of a record set or data set as one
 * line, so that a test can check a whole row order against a single string.
 */
#include "DataTestSupport.h"

#include "OleDate.h"

#include <QStringList>

double Day(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // The result is dereferenced unchecked, so the parts must form a real date.
    return *EncodeOleDate(DateTimeParts{year, month, day, hour, minute, second, ms});
}

std::shared_ptr<Recordset> MakeSwitchRecords()
{
    RecordsetBuilder b;
    RecordsetColumn id{"l_id", adInteger};
    id.nullable = false;
    id.keyColumn = true;
    b.AddField(id);
    b.AddField("l_ztbh", adInteger);
    b.AddField("d_qhrq", adDBTimeStamp);
    for (const char* flag : {"l_drzwwc", "l_lccpqhpzwc", "l_qhwc", "l_cxwc"}) b.AddField(flag, adInteger);
    b.AddField("VC_MAKER", adVarChar, 0, 0, 20);
    b.AddField("d_sjc", adDBTimeStamp);
    // Values follow the order of the AddField calls. The third flag, l_qhwc, is id % 2: 1 for rows
    // 1, 3 and 5.
    auto row = [&](int id, int book, int day, Variant maker) {
        b.AppendRow({id, book, Variant::FromDateTime(Day(2019, 12, day)), 1, 0, id % 2, 0, maker,
                     Variant::FromDateTime(Day(2019, 12, day, 10, 20, 30))});
    };
    row(1, 12, 1, "ann");
    row(2, 12, 3, "Bob");
    row(3, 7, 2, "ann");
    row(4, 12, 2, Variant::Null());
    row(5, 7, 1, "bob");
    return b.Finish();
}

QString Column(const Recordset& recordset, const QString& column)
{
    const int c = recordset.FindColumn(column);
    QStringList values;
    // Positions count from 1, and reading by position leaves the record set's cursor alone.
    for (int p = 1; p <= recordset.RecordCount(); ++p) {
        const Variant v = recordset.ValueAt(c, p);
        values << (v.IsNull() ? QStringLiteral("-") : v.ToString());
    }
    return values.join(u',');
}

QString Column(TDataSet& dataSet, const QString& field)
{
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const Variant v = dataSet.FieldByName(field)->Value();
        values << (v.IsNull() ? QStringLiteral("-") : v.ToString());
    }
    return values.join(u',');
}
