// Value types of the data grid: cell coordinates, draw states, options, alignments, markers.
#pragma once

#include <cstdint>

// A cell in the grid's own counting: with titles shown row 0 is the title row, with the
// indicator shown column 0 is the indicator column; -1 on both axes for a point outside all cells.
struct TGridCoord {
    int X = -1;
    int Y = -1;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// How a cell is being drawn (a set of bits).
enum TGridDrawStateFlag : uint8_t {
    gdSelected = 0x01,   // the cell belongs to the current row (or is the focused cell)
    gdFocused = 0x02,    // the focused cell of a grid that has the keyboard focus
    gdCurrent = 0x04     // the cell's row is the data set's current record
};
using TGridDrawState = uint8_t;

// Options of the grid (a set of bits).
enum TGridOption : uint16_t {
    dgTitles = 0x0001,          // a title row above the data rows
    dgIndicator = 0x0002,       // an indicator column left of the data columns
    dgColumnResize = 0x0004,    // columns are resized by dragging a title's right edge
    dgColLines = 0x0008,        // a line between columns
    dgRowLines = 0x0010,        // a line between rows
    dgTabs = 0x0020,            // Tab and Shift+Tab move the focused column
    dgConfirmDelete = 0x0040,   // kept for the owner; the grid itself never deletes
    dgCancelOnExit = 0x0080     // kept for the owner; the grid itself never edits
};
using TGridOptions = uint16_t;

// Extended options of the grid (a set of bits).
enum TGridOptionEh : uint8_t {
    dghFixed3D = 0x01,          // title and indicator cells are drawn raised
    dghHighlightFocus = 0x02,   // the focused cell is drawn in the highlight colour
    dghClearSelection = 0x04,   // kept for the owner; the grid has no multi-cell selection
    dghRowHighlight = 0x08      // the whole current row is drawn as selected
};
using TGridOptionsEh = uint8_t;

// Horizontal alignment of a cell's or a title's text.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Sort marker of a column title.
enum TSortMarkerEh : uint8_t { smNoneEh = 0, smDownEh = 1, smUpEh = 2 };

// State of a check box cell.
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

// Keys and mouse buttons held during a mouse or key event (a set of bits).
enum TShiftStateFlag : uint8_t {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40   // the event is the second press of a double click
};
using TShiftState = uint8_t;

// The button of a mouse event.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
