// Mouse handling: title buttons, clicks on rows, double clicks, column resizing, popup menu.
#include "GridTestSupport.h"

#include "Exception.h"
#include "TPopupMenu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace {

// ---- Title clicks ----

struct TitleCase {
    const char* name;
    bool titleButton;
    const char* expected;   // the events in the order they came
};

class TitleClick : public GridFixture, public ::testing::WithParamInterface<TitleCase> {};

// Both handlers add to one list, so the test checks the order of the events as well as which of
// them came.
TEST_P(TitleClick, shouldFireTheTitleEventsOfAClickedTitle)
{
    Load(3);
    Grid.Columns()->Items(1)->Title()->SetTitleButton(GetParam().titleButton);
    QStringList events;
    // The column number is the data index: title 1 gives 1 here, although MouseCoord would call it
    // column 2 in a grid with an indicator.
    Grid.SetOnTitleBtnClick(TTitleBtnClickEvent([&](QObject* sender, int col, TColumnEh* column) {
        events << QStringLiteral("button:%1:%2:%3").arg(sender == &Grid).arg(col).arg(column->FieldName());
    }));
    Grid.SetOnTitleClick(TTitleClickEvent([&](TColumnEh* column) { events << "title:" + column->FieldName(); }));

    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, TitleCenter(1));

    EXPECT_EQ(events.join(','), GetParam().expected);
}

// With a title button both events come, the button's first. A plain title fires only the title
// click.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleClick,
    ::testing::Values(TitleCase{"titleButton", true, "button:1:1:l_ztbh,title:l_ztbh"},
                      TitleCase{"plainTitle", false, "title:l_ztbh"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldTakeTheGridDefaultForTitlesWithoutTheirOwnButtonSetting)
{
    Load(3);
    TColumnEh* column = Grid.Columns()->Items(0);
    EXPECT_FALSE(column->Title()->TitleButton());
    // The column has no setting of its own yet, so it follows the grid's default at once.
    Grid.ColumnDefValues()->SetTitleButton(true);
    EXPECT_TRUE(column->Title()->TitleButton());
    // From here the column holds its own false, which wins over the grid's true until
    // RestoreDefaultTitleButton drops it.
    column->Title()->SetTitleButton(false);
    EXPECT_FALSE(column->Title()->TitleButton());
    column->Title()->RestoreDefaultTitleButton();
    EXPECT_TRUE(column->Title()->TitleButton());
}

TEST_F(GridFixture, shouldNotClickATitleReleasedOutsideIt)
{
    Load(3);
    Grid.ColumnDefValues()->SetTitleButton(true);
    int clicks = 0;
    Grid.SetOnTitleBtnClick(TTitleBtnClickEvent([&](QObject*, int, TColumnEh*) { ++clicks; }));
    Grid.SetOnTitleClick(TTitleClickEvent([&](TColumnEh*) { ++clicks; }));

    QTest::mousePress(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, TitleCenter(0));
    // PressedTitle holds the data index of the pressed title, here 0, and -1 when there is none.
    EXPECT_EQ(Grid.PressedTitle(), 0);
    // The pointer moves down to the second record while the button is held. That lets go of the
    // title, so the release has nothing to click.
    QTest::mouseMove(Grid.viewport(), CellCenter(0, 1));
    EXPECT_EQ(Grid.PressedTitle(), -1);
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(0, 1));

    EXPECT_EQ(clicks, 0);
}

TEST_F(GridFixture, shouldSurviveATitleButtonHandlerThatFreesTheColumn)
{
    Load(3);
    Grid.ColumnDefValues()->SetTitleButton(true);
    int titleClicks = 0;
    // The handler deletes the very column whose click is being handled. The grid must not touch
    // that pointer afterwards, nor pass it on to the title click event that would come next.
    Grid.SetOnTitleBtnClick(TTitleBtnClickEvent([](QObject*, int, TColumnEh* column) { delete column; }));
    Grid.SetOnTitleClick(TTitleClickEvent([&](TColumnEh*) { ++titleClicks; }));

    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, TitleCenter(2));

    // The deleted column must also have left the grid's collection, or the collection would still
    // hold a dangling pointer.
    EXPECT_EQ(Grid.Columns()->Count(), ColumnCount - 1);
    EXPECT_EQ(titleClicks, 0);
    QString reason;
    EXPECT_TRUE(Grid.CheckConsistency(&reason)) << reason.toStdString();
}

// ---- Clicks on rows ----

struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    TMouseButton expectedButton;
    // The state includes the pressed button besides the modifier keys: Ctrl with the left button
    // gives ssCtrl | ssLeft, not ssCtrl alone.
    TShiftState expectedShift;
};

class CellClick : public GridFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CellClick, shouldMoveToTheClickedRowBeforeOnMouseDown)
{
    const ClickCase& c = GetParam();
    Load(10);
    ASSERT_EQ(DataSet.RecNo(), 1);
    // These starting values match none of the cases, so a handler that is not called cannot pass
    // unnoticed.
    int recNoInHandler = -1;
    TMouseButton button = mbMiddle;
    TShiftState shift = 0;
    QPoint at;
    Grid.SetOnMouseDown(TMouseEvent([&](QObject*, TMouseButton b, TShiftState s, int x, int y) {
        // The record is read inside the handler, because only there can it be seen that the grid
        // moved before it raised the event.
        recNoInHandler = DataSet.RecNo();
        button = b;
        shift = s;
        at = QPoint(x, y);
    }));

    const QPoint point = CellCenter(2, 3);   // the fourth record
    QTest::mouseClick(Grid.viewport(), c.button, c.modifiers, point);

    EXPECT_EQ(recNoInHandler, 4);
    EXPECT_EQ(button, c.expectedButton);
    EXPECT_EQ(shift, c.expectedShift);
    EXPECT_EQ(at, point);
    // CellCenter counts data cells from 0, so its (2, 3) is record 4 and grid cell {3, 4}. The
    // handler's x and y must be usable in MouseCoord as they are.
    EXPECT_EQ(Grid.MouseCoord(at.x(), at.y()), (TGridCoord{3, 4}));
    EXPECT_EQ(Grid.SelectedIndex(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, CellClick,
    ::testing::Values(ClickCase{"plainLeft", Qt::LeftButton, Qt::NoModifier, mbLeft, ssLeft},
                      ClickCase{"ctrlLeft", Qt::LeftButton, Qt::ControlModifier, mbLeft, TShiftState(ssCtrl | ssLeft)},
                      ClickCase{"shiftLeft", Qt::LeftButton, Qt::ShiftModifier, mbLeft, TShiftState(ssShift | ssLeft)},
                      ClickCase{"ctrlShiftLeft", Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, mbLeft,
                                TShiftState(ssCtrl | ssShift | ssLeft)},
                      ClickCase{"altLeft", Qt::LeftButton, Qt::AltModifier, mbLeft, TShiftState(ssAlt | ssLeft)},
                      ClickCase{"right", Qt::RightButton, Qt::NoModifier, mbRight, ssRight}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(GridFixture, shouldLeaveTheCurrentRecordOnAClickBelowTheRecords)
{
    Load(3);
    DataSet.SetRecNo(2);
    int downs = 0;
    Grid.SetOnMouseDown(TMouseEvent([&](QObject*, TMouseButton, TShiftState, int, int) { ++downs; }));

    // Only rows 0 to 2 hold records. The place of row 6 is plain geometry and lies below them.
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(0, 6));

    EXPECT_EQ(DataSet.RecNo(), 2);
    EXPECT_EQ(downs, 1);   // the press is reported all the same
}

TEST_F(GridFixture, shouldNotScrollAPartlyShownRowThatIsClicked)
{
    Load(100, QSize(400, 200));
    const TGridLayout layout = Grid.Layout();
    // If the height fitted a whole number of rows there would be no cut-off row to click, and the
    // test would check nothing.
    ASSERT_GT(layout.PartialRowCount(), layout.FullRowCount());   // the last row is cut off
    const int partRow = layout.PartialRowCount() - 1;
    // The middle of a cut-off row may lie below the visible edge, so the point is taken 2 pixels
    // under the row's top.
    const QPoint point(CellCenter(0, partRow).x(), RowTop(partRow) + 2);
    TGridCoord coordInHandler;
    Grid.SetOnMouseDown(TMouseEvent([&](QObject*, TMouseButton, TShiftState, int x, int y) {
        // The cell is looked up during the event. Had the grid scrolled first to show the row
        // whole, the same point would already lie on a later record.
        coordInHandler = Grid.MouseCoord(x, y);
    }));

    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, point);

    // The top record is still 1, so the row with index partRow holds record partRow + 1.
    EXPECT_EQ(DataSet.RecNo(), partRow + 1);
    EXPECT_EQ(coordInHandler, (TGridCoord{1, partRow + 1}));
}

// Records the grid's double clicks and presses as "dbl", "down" and "down+double".
class DoubleClickFixture : public GridFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the data is loaded and the handlers are connected, and
        // each test begins with an empty event list.
        GridFixture::SetUp();
        Load(10);
        Grid.SetOnDblClick(TNotifyEvent([this](QObject*) { Events << "dbl"; }));
        Grid.SetOnMouseDown(TMouseEvent([this](QObject*, TMouseButton, TShiftState shift, int, int) {
            Events << ((shift & ssDouble) ? "down+double" : "down");
        }));
    }

    // Sends a mouse event as the window system delivers it, with its own timestamp.
    void Send(QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons, quint64 timestamp)
    {
        // The button that caused the event is the left one each time. The buttons argument tells
        // which are held after it, so a release passes NoButton.
        QMouseEvent event(type, pos, Grid.viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        // The given time sets the gap between two presses, so the outcome does not depend on how
        // fast the test runs.
        event.setTimestamp(timestamp);
        // sendEvent returns only after the event is handled, so the list can be checked right
        // after the calls.
        QCoreApplication::sendEvent(Grid.viewport(), &event);
    }

    QStringList Events;
};

TEST_F(DoubleClickFixture, shouldFireDoubleClickThenAPressMarkedDouble)
{
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 2));
    QTest::mouseDClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 2));

    // The double click event comes before its own press, and that press carries ssDouble so that a
    // handler can tell it from a first press.
    EXPECT_EQ(Events.join(','), "down,dbl,down+double");
    EXPECT_EQ(DataSet.RecNo(), 3);
}

TEST_F(DoubleClickFixture, shouldTreatTheSecondPressOfADoubleClickAsTheDoubleClick)
{
    // Qt delivers the second press of a double click as a press followed by a double click.
    const QPoint at = CellCenter(0, 4);
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, 100000);
    Send(QEvent::MouseButtonRelease, at, Qt::NoButton, 100010);
    // This press comes 100 ms after the first and has the same timestamp as the double click that
    // follows. The two are one action of the user and must not be reported as two.
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, 100100);
    Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, 100100);
    Send(QEvent::MouseButtonRelease, at, Qt::NoButton, 100110);

    // A second plain "down" between the first and "dbl" would mean that the press had been
    // reported on its own.
    EXPECT_EQ(Events.join(','), "down,dbl,down+double");
    EXPECT_EQ(DataSet.RecNo(), 5);
}

TEST_F(DoubleClickFixture, shouldKeepAQuickSecondPressThatNoDoubleClickFollows)
{
    Send(QEvent::MouseButtonPress, CellCenter(0, 1), Qt::LeftButton, 200000);
    Send(QEvent::MouseButtonRelease, CellCenter(0, 1), Qt::NoButton, 200010);
    // The timing is the same as in the double click, but no double click event follows. The press
    // may not be dropped: once the release is handled, it must have been reported as a plain one.
    Send(QEvent::MouseButtonPress, CellCenter(0, 1), Qt::LeftButton, 200100);
    Send(QEvent::MouseButtonRelease, CellCenter(0, 1), Qt::NoButton, 200110);

    EXPECT_EQ(Events.join(','), "down,down");
    EXPECT_EQ(DataSet.RecNo(), 2);
}

TEST_F(GridFixture, shouldReportAnErrorOfAMouseHandlerAndGoOn)
{
    Load(10);
    // The collector is in place before the click, so the exception thrown in the handler ends up
    // in its list.
    CapturedErrors errors;
    Grid.SetOnMouseDown(TMouseEvent([](QObject*, TMouseButton, TShiftState, int, int) {
        throw Exception(QStringLiteral("点击失败"));
    }));

    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(0, 4));

    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Messages()[0], QStringLiteral("点击失败"));
    // The row was changed before the handler ran, so its exception does not undo the move to
    // record 5.
    EXPECT_EQ(DataSet.RecNo(), 5);
}

// ---- Column resizing ----

struct ResizeCase {
    const char* name;
    TGridOptions options;
    // Pixels from the pressed edge to the release, negative to the left.
    int drag;
    int expectedWidth;
};

class ColumnResize : public GridFixture, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ColumnResize, shouldResizeAColumnByDraggingTheRightEdgeOfItsTitle)
{
    const ResizeCase& c = GetParam();
    Grid.SetOptions(c.options);
    Load(3);
    // This x is the line pixel just past column 1, and half the title height keeps the point
    // inside the title.
    const QPoint edge(ColumnLeft(1) + ColumnWidth, Grid.TitleRowHeight() / 2);

    QTest::mousePress(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    // The drag goes in two steps to show that the width follows the distance from the press. For
    // 30 the moves are at 15 and 30; adding them up would give 60 + 45 = 105 instead of 90.
    QTest::mouseMove(Grid.viewport(), edge + QPoint(c.drag / 2, 0));
    QTest::mouseMove(Grid.viewport(), edge + QPoint(c.drag, 0));
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(c.drag, 0));

    EXPECT_EQ(Grid.Columns()->Items(1)->Width(), c.expectedWidth);
    // Only the dragged column may change; its left neighbour keeps its width.
    EXPECT_EQ(Grid.Columns()->Items(0)->Width(), ColumnWidth);
}

constexpr TGridOptions Resizable = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines;
constexpr TGridOptions Fixed = dgTitles | dgIndicator | dgColLines | dgRowLines;

// Starting from 60, a drag of 30 gives 90 and one of -20 gives 40. A drag of -200 would give -140
// and is held at 1. Without dgColumnResize the width stays 60.
INSTANTIATE_TEST_SUITE_P(
    Drags, ColumnResize,
    ::testing::Values(ResizeCase{"wider", Resizable, 30, 90}, ResizeCase{"narrower", Resizable, -20, 40},
                      ResizeCase{"notBelowOnePixel", Resizable, -200, 1},
                      ResizeCase{"withoutColumnResizeOption", Fixed, 30, 60}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// ---- Popup menu ----

TEST_F(GridFixture, shouldOpenThePopupMenuForTheGridAfterItsOnPopup)
{
    Load(5);
    TPopupMenu menu;
    Grid.SetPopupMenu(&menu);
    QWidget* componentInHandler = nullptr;
    int popups = 0;
    menu.SetOnPopup(TNotifyEvent([&](QObject*) {
        ++popups;
        // PopupComponent is read inside the handler, since it must already be set when OnPopup
        // runs and a handler asks where the menu was opened.
        componentInHandler = menu.PopupComponent();
    }));

    QContextMenuEvent event(QContextMenuEvent::Mouse, CellCenter(0, 1), Grid.viewport()->mapToGlobal(CellCenter(0, 1)));
    QCoreApplication::sendEvent(Grid.viewport(), &event);

    EXPECT_EQ(popups, 1);
    // The event went to the viewport, but the component reported must be the grid itself, which
    // owns the menu setting.
    EXPECT_EQ(componentInHandler, &Grid);
    EXPECT_EQ(menu.PopupComponent(), &Grid);
    // Closes the menu before the local object behind it is destroyed.
    menu.Menu()->close();
}

}  // namespace
