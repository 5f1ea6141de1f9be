#include "UiTestSupport.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// No test may wait for a person: outside the tests that inspect the real boxes, every box
// is answered by a scripted double.
class ScriptedBoxesEverywhere : public ::testing::Environment {
public:
    void SetUp() override { SetMessageBoxService(&FBoxes); }
    void TearDown() override { SetMessageBoxService(nullptr); }

private:
    ScriptedMessageBoxes FBoxes;
};

[[maybe_unused]] const ::testing::Environment* const scriptedBoxesEverywhere =
    ::testing::AddGlobalTestEnvironment(new ScriptedBoxesEverywhere);

} // namespace

void RunUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

bool IsBlank(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}
