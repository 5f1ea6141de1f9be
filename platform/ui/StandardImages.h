// The stock pictures of the forms' image lists: freedesktop theme icons where a theme is
// installed, simple drawn pictograms otherwise; and the image lists built from them.
#pragma once

#include "UiExport.h"

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>

class QObject;
class TImageList;

enum class TStockPicture {
    Blank,          // transparent
    Print,
    New,
    Edit,
    Delete,
    Undo,
    Refresh,
    Close,
    View,
    Find,
    Export,
    Verify,
    CancelVerify,
    SelectOption,
    Group,          // navigation tree: a group node
    List,           // navigation tree: a list node
    ListSelected,   // navigation tree: the selected list node
};

namespace StandardImages {

// The theme icon name of a picture (empty for Blank).
VQ_UI_EXPORT QString ThemeName(TStockPicture picture);
// The picture at size x size: the theme's icon when there is one, else the drawn one.
VQ_UI_EXPORT QPixmap Picture(TStockPicture picture, int size = 16);
// The drawn pictogram at size x size (transparent for Blank).
VQ_UI_EXPORT QPixmap DrawnPicture(TStockPicture picture, int size = 16);

// An image list of count pictures of size x size: the listed (index, picture) pairs, blank
// pictures at every other index.
VQ_UI_EXPORT TImageList* Build(QObject* owner, int count,
    const QList<QPair<int, TStockPicture>>& pictures, int size = 16);

// The list frame's 30 pictures: new 2, edit 3, delete 4, undo 6, refresh 11, close 12,
// view 19, find 21, verify 25, cancel verification 29.
VQ_UI_EXPORT TImageList* ListFrame(QObject* owner);
// The workspace tool bar's 29 pictures: print 0, new 2, edit 3, delete 4, undo 6,
// refresh 11, close 12, view 19, find 21, export 22, verify 25, select option 26.
VQ_UI_EXPORT TImageList* WorkspaceToolBar(QObject* owner);
// The navigation tree's 4 pictures of 20 x 20: group 1, list 2, selected list 3.
VQ_UI_EXPORT TImageList* NavigationTree(QObject* owner);

} // namespace StandardImages
