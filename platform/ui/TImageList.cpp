/*
 * Holds pictures that Fit has brought to one common size, so that users need only an index.
 * Changes to the list end with Changed, emitted once the new content is in place.
 */
#include "TImageList.h"

#include <QPainter>

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner)
    , FWidth(width)
    , FHeight(height)
{
}

int TImageList::Add(const QPixmap& picture)
{
    FPictures.append(Fit(picture));
    emit Changed();
    return Count() - 1;
}

int TImageList::AddBlank()
{
    // Fit turns the null pixmap into a transparent picture, so a blank takes up an index like any
    // other.
    return Add(QPixmap());
}

void TImageList::Replace(int index, const QPixmap& picture)
{
    if (index < 0 || index >= Count())
        return;
    FPictures[index] = Fit(picture);
    emit Changed();
}

void TImageList::Clear()
{
    FPictures.clear();
    emit Changed();
}

QPixmap TImageList::Pixmap(int index) const
{
    return FPictures.value(index);
}

QIcon TImageList::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return QIcon(FPictures.at(index));
}

// Every picture has the list's size; a missing one is transparent.
QPixmap TImageList::Fit(const QPixmap& picture) const
{
    if (!picture.isNull() && picture.width() == FWidth && picture.height() == FHeight
        && picture.devicePixelRatio() == 1.0)
        return picture;
    QPixmap fitted(FWidth, FHeight);
    fitted.fill(Qt::transparent);
    if (picture.isNull())
        return fitted;
    QPixmap source = picture;
    // At ratio 1 sizes count in real pixels, the unit in which the offsets below are computed.
    source.setDevicePixelRatio(1.0);
    const QPixmap scaled = source.scaled(FWidth, FHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&fitted);
    // Centres what the kept aspect ratio leaves over: 32 x 16 in a 16 x 16 list becomes 16 x 8,
    // drawn at (0, 4).
    painter.drawPixmap((FWidth - scaled.width()) / 2, (FHeight - scaled.height()) / 2, scaled);
    return fitted;
}
