// The parameter bar at any window width: its controls never cover one another, and the usage
// link keeps its place at the right edge while there is room.
#include "WorkspaceTestSupport.h"

#include "vqQuorvantelixForm.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

struct BarWidthCase {
    const char* Name;
    int Width;
};

class ParameterBar : public WorkspaceFixture, public ::testing::WithParamInterface<BarWidthCase> {};

TEST_P(ParameterBar, controlsNeverOverlapAndStayInsideTheBar)
{
    ShowForm();
    Form->resize(GetParam().Width, 582);
    QCoreApplication::processEvents();

    QStringList overlaps;
    const QList<QWidget*> controls = Form->Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        if (!a->isVisible())
            continue;
        if (a->geometry().right() >= Form->Panel2->width())
            overlaps << a->objectName() + QStringLiteral(" leaves the bar");
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[j]->isVisible() && a->geometry().intersects(controls[j]->geometry()))
                overlaps << a->objectName() + u'/' + controls[j]->objectName();
    }
    EXPECT_EQ(overlaps.join(u','), QString());
    // Narrower than the bar needs, the window stops at the bar's width.
    EXPECT_GE(Form->width(), std::min(GetParam().Width, Form->minimumWidth()));
    EXPECT_GT(Form->lblWHSM->x(), Form->btnCX->geometry().right());
}

const BarWidthCase kBarWidths[] = {
    {"Narrow700", 700},
    {"JustWideEnough820", 820},
    {"DesignWidth1049", 1049},
    {"Wide1400", 1400},
};

INSTANTIATE_TEST_SUITE_P(Widths, ParameterBar, ::testing::ValuesIn(kBarWidths),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WorkspaceFixture, theUsageLinkKeepsItsDesignPlaceAndFollowsTheRightEdge)
{
    ShowForm();
    Form->resize(1049, 582);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->lblWHSM->x(), 962);
    Form->resize(1249, 582);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->lblWHSM->x(), 1162);
}

} // namespace
