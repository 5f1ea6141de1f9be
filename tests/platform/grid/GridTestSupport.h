// Shared set-up of the grid tests: a small ADO data set and a shown grid bound to it.
#pragma once

#include "TColumnEh.h"
#include "TDBGridColumnsEh.h"
#include "TDBGridEh.h"

#include "TADODataSet.h"
#include "CapturedErrors.h"
#include "TApplication.h"
#include "TDataSource.h"

#include <QImage>
#include <QPoint>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Rows 1..count of fields l_id (= row), l_ztbh (100 + row), vc_name ("名称<row>") and
// l_qhwc (row % 2).
std::shared_ptr<Recordset> BuildSwitchRows(int count);

// The grid of a test: indicator, titles, column and row lines, row height 18, and one column
// per field of BuildSwitchRows, each ColumnWidth wide.
class GridFixture : public ::testing::Test {
protected:
    static constexpr int ColumnWidth = 60;
    static constexpr int ColumnCount = 4;

    void SetUp() override;
    // Loads `rows` records and shows the grid at `size` (outer size, frame included).
    void Load(int rows, QSize size = QSize(400, 200));

    // Left edge of data column `column` (0-based, nothing scrolled, every column visible).
    int ColumnLeft(int column) const;
    // Top edge of data row `row` (0-based).
    int RowTop(int row) const;
    // The centre of the cell of data column `column` and data row `row`.
    QPoint CellCenter(int column, int row) const;
    // The centre of the title of data column `column`.
    QPoint TitleCenter(int column) const;

    QImage Render();

    TADODataSet DataSet;
    TDataSource Source;
    TDBGridEh Grid;
};

// Prints texts readably in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
