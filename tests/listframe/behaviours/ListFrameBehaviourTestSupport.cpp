/*
 * Builds record sets from plain test rows and drives a list frame on a form with mouse events sent
 * to the grid's viewport. Load fills ServerRows and refreshes the frame, whose refresh handler
 * turns those rows into a new record set and hands its data set back. A later change to ServerRows
 * therefore shows up only after another refresh. The query methods give the selection, column
 * order and current record as short text or a number, so that a test compares them in one line.
 * The memory variant swaps the refresh handler and keeps the same helpers.
 */
#include "ListFrameBehaviourTestSupport.h"

#include "LibProcAddress.h"
#include "RecordsetBuilder.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TDataSource.h"
#include "TField.h"
#include "TMemoryDataSet.h"
#include "VariantList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

std::shared_ptr<Recordset> DataSetRowsFor(const std::vector<TestRow>& rows)
{
    RecordsetBuilder builder;
    builder.AddField("l_id", adInteger);
    builder.AddField("vc_name", adVarWChar);
    builder.AddField("n_je", adNumeric, 2, 18);
    builder.AddField("L_XGBZ", adInteger);
    builder.AddField("VC_MAKER", adVarWChar);
    // The values go by position, so they must keep the order of the AddField calls above.
    for (const TestRow& row : rows)
        builder.AppendRow({Variant(row.Id), Variant(row.Name), Variant(row.Amount), Variant(row.Status),
                           Variant(row.Maker)});
    return builder.Finish();
}

namespace {

void ShowAmountsFormatted(TDataSet& dataSet)
{
    // A data set without this field is left alone; with it, 1234.5 shows as 1,234.50.
    if (TField* amount = dataSet.FindField("n_je"))
        amount->SetDisplayFormat("#,##0.00");
}

} // namespace

std::vector<TestRow> MakeRows(int count)
{
    std::vector<TestRow> rows;
    // Ids start at 1, so in an unsorted, unfiltered list the record number equals the id. Row 4
    // gets amount 4938, status 0 and maker u0.
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, QStringLiteral("名称%1").arg(i), i * 1234.5, i % 4, QStringLiteral("u%1").arg(i % 2)});
    return rows;
}


void ListFrameFixture::SetUp()
{
    // Installed before the form exists and removed after it is gone, so the scripted answers cover
    // the frame's whole life.
    BoxesInstalled = std::make_unique<TScopedMessageBoxService>(&Boxes);
    // No sibling library unless a test offers one.
    SetLibProcResolver([](const QString&, const QString&) -> QFunctionPointer { return nullptr; });
    Form = std::make_unique<TForm>();
    Form->resize(520, 360);
    auto* layout = new QVBoxLayout(Form.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The form owns the frame as a child widget; this plain pointer is dead once TearDown resets
    // Form.
    Frame = new TBaseListFrame(Form.get());
    Frame->setObjectName("BaseListFrame");
    layout->addWidget(Frame);

    Frame->SetLookField("l_id");
    Frame->SetOnRefresh(TRefreshEvent([this](TDataSet*& D) {
        ++RefreshCount;
        // The record set comes first because the display format is set on a field looked up in it.
        DataSet.SetRecordset(DataSetRowsFor(ServerRows));
        ShowAmountsFormatted(DataSet);
        D = &DataSet;
    }));
    struct Spec {
        const char* field;
        const char* spec;
    };
    // L_XGBZ and VC_MAKER are in the data but get no column here, which leaves them for verify
    // mode to add.
    for (const Spec& s : {Spec{"l_id", "width=40;title=编号"}, Spec{"vc_name", "width=90;title=名称;align=left"},
                          Spec{"n_je", "width=90;title=金额"}})
        Frame->ApplyColumnSpec(Frame->ColumnByFieldName(s.field, true), s.spec);
}

void ListFrameFixture::TearDown()
{
    // The form goes while the message boxes and the resolver are still in place, and its pending
    // events run before they are removed.
    Form.reset();
    ProcessEvents();
    BoxesInstalled.reset();
    SetLibProcResolver({});
}

void ListFrameFixture::Load(int count)
{
    ServerRows = MakeRows(count);
    Frame->RefreshFrame();
    Form->show();
    // Cell rectangles depend on the laid-out grid, so the tests wait until the window is really on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ProcessEvents();
}

void ListFrameFixture::DeleteOnServer(std::initializer_list<int> ids)
{
    std::erase_if(ServerRows,
                  [&](const TestRow& row) { return std::find(ids.begin(), ids.end(), row.Id) != ids.end(); });
}

TColumnEh* ListFrameFixture::Column(const QString& field) const
{
    // Field names match without regard to case and the first match wins; nullptr tells a test that
    // the column is absent.
    TDBGridColumnsEh* columns = Frame->DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (columns->Items(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return columns->Items(i);
    return nullptr;
}

QPoint ListFrameFixture::CellCenter(const QString& field, int recNo) const
{
    TDBGridEh* grid = Frame->DBGridEh1;
    const TColumnEh* column = Column(field);
    EXPECT_NE(column, nullptr) << field.toStdString();
    // Grid columns count the indicator too: with an offset of 1, the column at index 0 lies in
    // grid column 1.
    const int x = column->Index() + grid->IndicatorOffset();
    const int y = grid->RowOfRecNo(recNo);
    EXPECT_GE(y, 0) << "record " << recNo << " is not on the screen";
    return grid->CellRect(TGridCoord{x, y}).center();
}

QPoint ListFrameFixture::TitleCenter(const QString& field) const
{
    TDBGridEh* grid = Frame->DBGridEh1;
    const int x = Column(field)->Index() + grid->IndicatorOffset();
    return grid->CellRect(TGridCoord{x, 0}).center();
}

QPoint ListFrameFixture::IndicatorCenter(int recNo) const
{
    TDBGridEh* grid = Frame->DBGridEh1;
    return grid->CellRect(TGridCoord{0, grid->RowOfRecNo(recNo)}).center();
}

void ListFrameFixture::Click(const QPoint& point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(Frame->DBGridEh1->viewport(), button, modifiers, point);
    ProcessEvents();
    // A right click may open the popup menu, which would swallow the next click if it stayed open.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void ListFrameFixture::DoubleClick(const QPoint& point)
{
    QWidget* viewport = Frame->DBGridEh1->viewport();
    QTest::mouseMove(viewport, point);
    // Qt reports a double click as press, release, double click, release, so a plain click has to
    // go first.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);
    ProcessEvents();
}

QString ListFrameFixture::SelectionText() const
{
    // An empty list gives "", which keeps "switched on but empty" apart from "off".
    const TVariantList* selection = Frame->Selection();
    if (!selection)
        return QStringLiteral("nil");
    QStringList ids;
    for (int i = 0; i < selection->Count(); ++i)
        ids << selection->Get(i).ToString();
    return ids.join(u',');
}

QString ListFrameFixture::ColumnOrder() const
{
    QStringList names;
    TDBGridColumnsEh* columns = Frame->DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        names << columns->Items(i)->FieldName();
    return names.join(u',');
}

int ListFrameFixture::CurrentId() const
{
    TDataSet* dataSet = Frame->dsData->DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return -1;
    return dataSet->FieldByName("l_id")->AsInteger();
}

void ListFrameFixture::GoTo(int id)
{
    ASSERT_TRUE(Frame->dsData->DataSet()->Locate("l_id", Variant(id)));
    ProcessEvents();
}

QImage ListFrameFixture::RenderGrid() const
{
    QWidget* viewport = Frame->DBGridEh1->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; magenta makes any spot the grid leaves unpainted stand
    // out.
    image.fill(Qt::magenta);
    viewport->render(&image);
    return image;
}

void ListFrameFixture::ProcessEvents() const
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void MemoryListFrameFixture::SetUp()
{
    ListFrameFixture::SetUp();
    Memory = std::make_unique<TMemoryDataSet>();
    // Replaces the handler the base class has just set, so tests on this fixture must look at
    // Memory and not at DataSet.
    Frame->SetOnRefresh(TRefreshEvent([this](TDataSet*& D) {
        ++RefreshCount;
        Memory->SetRows(DataSetRowsFor(ServerRows));
        D = Memory.get();
    }));
}

void MemoryListFrameFixture::TearDown()
{
    ListFrameFixture::TearDown();
    // Freed last, because the frame may refer to it until the base class has destroyed the form.
    Memory.reset();
}
