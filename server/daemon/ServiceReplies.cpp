/*
 * Turns pool and database failures into UNAVAILABLE answers; the exception's own text goes to the
 * journal only, the caller gets a general message.
 */
#include "ServiceReplies.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace vqserverd {

void Log(const QString& line)
{
    static std::mutex mutex;
    // Built before the lock is taken, so that threads wait for each other's write only.
    const QByteArray text = (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + line + u'\n').toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

grpc::Status Busy()
{
    return Refused(grpc::StatusCode::UNAVAILABLE, QStringLiteral("服务器忙，请稍后再试"));
}

grpc::Status DatabaseFailed(const std::exception& error)
{
    Log(QStringLiteral("database failure: %1").arg(QString::fromUtf8(error.what())));
    return Refused(grpc::StatusCode::UNAVAILABLE, QStringLiteral("服务器的数据库暂时无法使用"));
}

} // namespace vqserverd
