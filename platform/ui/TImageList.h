// TImageList: a list of pictures of one size (16 x 16 by default) addressed by index.
#pragma once

#include "UiExport.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

class VQ_UI_EXPORT TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* owner = nullptr, int width = 16, int height = 16);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FPictures.size()); }

    // Appends a picture, scaled to the list's size; answers its index.
    int Add(const QPixmap& picture);
    // Appends a transparent picture; answers its index.
    int AddBlank();
    // Replaces the picture at index (no-op out of range).
    void Replace(int index, const QPixmap& picture);
    void Clear();

    // The picture at index; a null pixmap out of range.
    QPixmap Pixmap(int index) const;
    // The picture at index as an icon; a null icon out of range.
    QIcon Icon(int index) const;

signals:
    void Changed();

private:
    QPixmap Fit(const QPixmap& picture) const;

    int FWidth;
    int FHeight;
    QList<QPixmap> FPictures;
};
