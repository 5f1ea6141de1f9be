// Saves a rendered picture for a person to look at, only when VQ_TEST_RENDER_DIR names a
// folder; tests never write outside their own temporary files otherwise.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

inline void SaveRenderForReview(const QImage& image, const char* fileName)
{
    const QString dir = qEnvironmentVariable("VQ_TEST_RENDER_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(fileName)));
}
