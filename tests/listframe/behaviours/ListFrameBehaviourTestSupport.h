// Shared set-up of the list-frame behaviour tests: a list frame on a shown form, fed by an
// ADO data set that every refresh rebuilds from the rows the "server" holds.
#pragma once

#include "Base_ListFrame.h"

#include "TADODataSet.h"
#include "CapturedErrors.h"
#include "TApplication.h"
#include "ScriptedMessageBoxes.h"
#include "TForm.h"
#include "Variant.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TColumnEh;
class TMemoryDataSet;

// One record of the test lists.
struct TestRow {
    int Id;            // l_id, the look field
    QString Name;      // vc_name
    double Amount;     // n_je, numeric with 2 decimals, shown as "#,##0.00"
    int Status;        // L_XGBZ: 0 unchanged, 1 added, 2 modified, 3 deleted
    QString Maker;     // VC_MAKER, a user key
};

// Rows 1..count: Id = i, Name "名称i", Amount i * 1234.5, Status i % 4, Maker "u(i % 2)".
std::vector<TestRow> MakeRows(int count);

// The record set of the test lists holding `rows`.
std::shared_ptr<Recordset> DataSetRowsFor(const std::vector<TestRow>& rows);

// Raised by the handlers of the fault tests.
struct TestHandlerError : std::exception {
    const char* what() const noexcept override { return "handler failed"; }
};

class ListFrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts `count` rows on the server (ids 1..count), refreshes the frame and shows the form.
    void Load(int count);
    // Replaces the server's rows (the next refresh shows them).
    void SetServerRows(std::vector<TestRow> rows) { ServerRows = std::move(rows); }
    // Keeps only the server rows whose id is not in `ids`.
    void DeleteOnServer(std::initializer_list<int> ids);

    // The grid column bound to `field`.
    TColumnEh* Column(const QString& field) const;
    // Centre of the cell of `field` in the row showing record `recNo`; of its title.
    QPoint CellCenter(const QString& field, int recNo) const;
    QPoint TitleCenter(const QString& field) const;
    // Centre of the indicator cell of record `recNo`.
    QPoint IndicatorCenter(int recNo) const;
    // A click and a double click through the grid's viewport (the double click moves the
    // mouse cursor there first, as a user's hand does).
    void Click(const QPoint& point, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DoubleClick(const QPoint& point);

    // The selection as "2,3,4" (node IDs in list order), "nil" while multi-select is off.
    QString SelectionText() const;
    // The grid's column field names in display order, joined by ",".
    QString ColumnOrder() const;
    // The l_id of the current record, -1 when none.
    int CurrentId() const;
    // Makes the record with l_id `id` current.
    void GoTo(int id);

    QImage RenderGrid() const;
    void ProcessEvents() const;

    // Message boxes are answered without a person; the errors of the default report land here.
    ScriptedMessageBoxes Boxes;
    std::unique_ptr<TScopedMessageBoxService> BoxesInstalled;
    std::unique_ptr<TForm> Form;
    TBaseListFrame* Frame = nullptr;
    TADODataSet DataSet;
    std::vector<TestRow> ServerRows;
    int RefreshCount = 0;
};

// The same frame fed by a plain (non-ADO) data set over the same rows.
class MemoryListFrameFixture : public ListFrameFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TMemoryDataSet> Memory;
};
