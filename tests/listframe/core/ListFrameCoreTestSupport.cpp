/*
 * Builds the records, form and frame that the list-frame tests share, and turns grid state into
 * short strings for comparison. SetUp puts a frame into a new form; Load then fills the fixture's
 * data set, installs a refresh handler that hands it back, and refreshes the frame so that it gets
 * bound. Tests that use the mouse or keyboard add columns and call Show before asking for cell
 * positions. The handler captures the fixture, so the form and frame are destroyed while the data
 * set still exists.
 */
#include "ListFrameCoreTestSupport.h"

#include "RecordsetBuilder.h"
#include "TDataSource.h"
#include "TField.h"

#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Rows count from 1, so a missing value of 0 leaves out no row.
std::shared_ptr<Recordset> Build(int count, int missing)
{
    RecordsetBuilder builder;
    builder.AddField(QStringLiteral("l_id"), adInteger);
    builder.AddField(QStringLiteral("l_ztbh"), adInteger);
    builder.AddField(QStringLiteral("d_qhrq"), adDBTimeStamp);
    builder.AddField(QStringLiteral("VC_MAKER"), adVarWChar);
    builder.AddField(QStringLiteral("L_XGBZ"), adInteger);
    for (int row = 1; row <= count; ++row) {
        if (row == missing)
            continue;
        // With ten rows the day offsets run 7, 4, 1, 8, 5 and so on, so sorting by date gives an
        // order unlike that of l_id. A count of 0 never reaches the modulo, because the loop does
        // not run.
        builder.AppendRow({Variant(row), Variant(1000 - row), Variant::FromDateTime(43800 + (row * 7) % count),
                           Variant(QStringLiteral("u%1").arg(row)), Variant(row % 4)});
    }
    return builder.Finish();
}

const char* MarkerName(TSortMarkerEh marker)
{
    switch (marker) {
    case smUpEh:
        return "up";
    case smDownEh:
        return "down";
    default:
        return "none";
    }
}

char AlignmentLetter(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return 'R';
    case taCenter:
        return 'C';
    default:
        return 'L';
    }
}

} // namespace

std::shared_ptr<Recordset> BuildRecords(int count) { return Build(count, 0); }

std::shared_ptr<Recordset> BuildRecordsWithout(int count, int missing) { return Build(count, missing); }

void ListFrameFixture::SetUp()
{
    Form = std::make_unique<TForm>();
    // The form is the parent and deletes the frame; the fixture keeps a plain pointer that is
    // dangling once Form is reset.
    Frame = new TBaseListFrame(Form.get());
    auto* layout = new QVBoxLayout(Form.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
}

void ListFrameFixture::TearDown() { Form.reset(); }

void ListFrameFixture::UseDataSet(int rows)
{
    // The row count is captured by value because the handler runs after this method has returned.
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [this, rows](TDataSet*& dataSet) {
        ++RefreshCalls;
        if (rows >= 0)
            DataSet.SetRecordset(BuildRecords(rows));
        dataSet = &DataSet;
    }));
}

void ListFrameFixture::Load(int rows)
{
    DataSet.SetRecordset(BuildRecords(rows));
    // The default argument makes later refreshes hand back the same records instead of building
    // new ones.
    UseDataSet();
    Frame->RefreshList(Variant::Null());
}

void ListFrameFixture::AddColumns()
{
    for (const char* name : {"l_id", "l_ztbh", "d_qhrq", "VC_MAKER"})
        Frame->ApplyColumnSpec(Frame->ColumnByFieldName(QString::fromLatin1(name), true), QStringLiteral("width=80"));
}

void ListFrameFixture::Show()
{
    Form->resize(500, 300);
    Form->show();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}

QPoint ListFrameFixture::TitleCenter(int column) const
{
    // Grid row 0 holds the titles, and data columns start after the indicator column.
    return Grid()->CellRect(TGridCoord{column + Grid()->IndicatorOffset(), 0}).center();
}

QPoint ListFrameFixture::CellCenter(int column, int recNo) const
{
    return Grid()->CellRect(TGridCoord{column + Grid()->IndicatorOffset(), Grid()->RowOfRecNo(recNo)}).center();
}

int ListFrameFixture::CurrentId() const
{
    // Asks the frame's data source, so the answer follows whichever data set the handler handed
    // back.
    TDataSet* dataSet = Frame->dsData->DataSet();
    if (!dataSet || dataSet->IsEmpty())
        return -1;
    return dataSet->FieldByName(QStringLiteral("l_id"))->AsInteger();
}

QString SortMarkers(const TDBGridEh* grid)
{
    QStringList parts;
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        const TColumnEh* column = grid->Columns()->Items(i);
        parts << column->FieldName() + ':' + MarkerName(column->Title()->SortMarker());
    }
    return parts.join(',');
}

QString ColumnSettings(const TColumnEh* column)
{
    return QStringLiteral("w=%1 t=%2 a=%3 ww=%4 cb=%5 af=%6 i=%7")
        .arg(column->Width())
        .arg(column->Title()->Caption())
        .arg(QChar::fromLatin1(AlignmentLetter(column->Alignment())))
        .arg(int(column->WordWrap()))
        .arg(int(column->Checkboxes()))
        .arg(int(column->AutoFitColWidth()))
        .arg(column->Index());
}
