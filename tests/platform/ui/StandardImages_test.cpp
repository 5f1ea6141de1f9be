/*
 * Checks the stock image lists and the pictures drawn for them: their sizes, which indices hold a
 * picture and which are blank, and that the pictures differ from each other. Pictures are asked
 * for by index, so the blanks matter as much as the pictures: they keep the later ones in their
 * places. The last test covers how a list fits a picture of another shape.
 */
#include "StandardImages.h"
#include "TImageList.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

namespace {

using UiTest::PrintTo;

// Named holds the indices that need a picture; every other index below Count must be blank.
struct ImageListCase {
    const char* Name;
    std::function<TImageList*(QObject*)> Make;
    int Count;
    int Size;
    QList<int> Named;
};

class StandardImageListTest : public ::testing::TestWithParam<ImageListCase> {};

TEST_P(StandardImageListTest, shouldHaveAPictureAtEveryNamedIndexAndBlanksElsewhere)
{
    const ImageListCase& c = GetParam();
    // Becomes the parent of the list and so frees it when the test ends.
    QObject owner;
    TImageList* list = c.Make(&owner);
    ASSERT_EQ(list->Count(), c.Count);
    EXPECT_EQ(list->parent(), &owner);
    // Collects every faulty index, so that one failure message shows them all.
    QStringList wrong;
    for (int i = 0; i < list->Count(); ++i) {
        const QPixmap picture = list->Pixmap(i);
        if (picture.width() != c.Size || picture.height() != c.Size)
            wrong << QString("%1 sized %2x%3").arg(i).arg(picture.width()).arg(picture.height());
        // Equal values are the fault: both true is a named picture that is missing, both false a
        // picture where a blank belongs.
        if (IsBlank(picture) == c.Named.contains(i))
            wrong << QString("%1 %2").arg(i).arg(c.Named.contains(i) ? "blank" : "not blank");
    }
    EXPECT_EQ(wrong.join(", "), "");
}

INSTANTIATE_TEST_SUITE_P(Lists, StandardImageListTest,
    ::testing::Values(
        ImageListCase{"ListFrame", &StandardImages::ListFrame, 30, 16, {2, 3, 4, 6, 11, 12, 19, 21, 25, 29}},
        ImageListCase{"WorkspaceToolBar", &StandardImages::WorkspaceToolBar, 29, 16,
            {0, 2, 3, 4, 6, 11, 12, 19, 21, 22, 25, 26}},
        ImageListCase{"NavigationTree", &StandardImages::NavigationTree, 4, 20, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StandardImagesTest, shouldDrawADifferentPictogramForEveryStockPicture)
{
    const QList<TStockPicture> pictures{TStockPicture::Print, TStockPicture::New, TStockPicture::Edit,
        TStockPicture::Delete, TStockPicture::Undo, TStockPicture::Refresh, TStockPicture::Close,
        TStockPicture::View, TStockPicture::Find, TStockPicture::Export, TStockPicture::Verify,
        TStockPicture::CancelVerify, TStockPicture::SelectOption, TStockPicture::Group,
        TStockPicture::List, TStockPicture::ListSelected};
    QSet<QByteArray> seen;
    for (TStockPicture picture : pictures) {
        const QImage image = StandardImages::DrawnPicture(picture, 16).toImage();
        EXPECT_FALSE(IsBlank(QPixmap::fromImage(image))) << static_cast<int>(picture);
        // QByteArray copies the pixels, so the entry outlives the image. Two identical pictures
        // become one entry and leave the set smaller than the list.
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        EXPECT_FALSE(StandardImages::ThemeName(picture).isEmpty());
    }
    EXPECT_EQ(seen.size(), pictures.size());
    EXPECT_TRUE(IsBlank(StandardImages::DrawnPicture(TStockPicture::Blank, 16)));
}

TEST(TImageListTest, shouldFitEveryPictureToItsSize)
{
    TImageList list(nullptr, 16, 16);
    // Fitted to 16 by 16 this becomes 16 by 8 and fills rows 4 to 11, so the pixel in row 6 is red
    // and rows 0 to 3 stay blank.
    QPixmap wide(32, 16);
    wide.fill(Qt::red);
    EXPECT_EQ(list.Add(wide), 0);
    EXPECT_EQ(list.AddBlank(), 1);
    EXPECT_EQ(list.Pixmap(0).size(), QSize(16, 16));
    EXPECT_EQ(list.Pixmap(0).toImage().pixelColor(8, 6), QColor(Qt::red));
    EXPECT_TRUE(IsBlank(list.Pixmap(0).copy(0, 0, 16, 4)));   // kept its proportions, centred
    EXPECT_TRUE(IsBlank(list.Pixmap(1)));
    // An index out of range gives a null picture, unlike a blank, which has the size of the list.
    EXPECT_TRUE(list.Pixmap(2).isNull());
    EXPECT_TRUE(list.Icon(-1).isNull());
}

} // namespace
