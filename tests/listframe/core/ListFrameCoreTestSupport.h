// Shared set-up of the list-frame tests: records, a form holding a frame, and one-line
// descriptions of what a test compares.
#pragma once

#include "Base_ListFrame.h"

#include "Recordset.h"
#include "TADODataSet.h"
#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"
#include "TForm.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

// Rows 1..count with the fields l_id (= row), l_ztbh (1000 - row, so that sorting by it
// reverses the order), d_qhrq (a date, day 43800 + row * 7 mod count), VC_MAKER ("u<row>")
// and L_XGBZ (row % 4).
std::shared_ptr<Recordset> BuildRecords(int count);

// The same rows without the row whose l_id is `missing`.
std::shared_ptr<Recordset> BuildRecordsWithout(int count, int missing);

// A shown form holding one list frame that fills it, with an ADO data set its OnRefresh
// hands back.
class ListFrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // OnRefresh hands back DataSet (bound to `rows` records on each call when rows >= 0).
    void UseDataSet(int rows = -1);
    // Fills DataSet with `rows` records, binds it and refreshes the frame.
    void Load(int rows);
    // Columns for l_id, l_ztbh, d_qhrq and VC_MAKER, 80 pixels wide each.
    void AddColumns();
    // Shows the form at a size that holds the columns and some rows.
    void Show();

    // Centre of the title of data column `column` and of its cell in the row of `recNo`, in
    // the coordinates of the grid's viewport.
    QPoint TitleCenter(int column) const;
    QPoint CellCenter(int column, int recNo) const;

    TDBGridEh* Grid() const { return Frame->DBGridEh1; }
    // The l_id of the current record, or -1.
    int CurrentId() const;

    TADODataSet DataSet;
    QObject Owner;
    int RefreshCalls = 0;
    std::unique_ptr<TForm> Form;
    TBaseListFrame* Frame = nullptr;
};

// "field:marker" for every column ("l_id:none,d_qhrq:up").
QString SortMarkers(const TDBGridEh* grid);
// "w=30 t=选择 a=L ww=0 cb=1 af=1 i=0": the settings a column spec changes.
QString ColumnSettings(const TColumnEh* column);
