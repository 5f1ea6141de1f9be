// vqserverd-create-database DATABASE: a new, empty server database (the schema, no account
// sets, no users) in an SQLite file that does not exist yet, readable by its owner and group
// only, whatever the umask: it will hold password hashes and sessions.
#include "BusinessServer.h"
#include "OpenStorage.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const Usage = R"(usage: vqserverd-create-database DATABASE

Makes a new, empty server database for vqserverd in the SQLite file DATABASE, which must not
exist: the schema, without account sets or users (add them with vqserver). The file is made
readable by its owner and group only; run this as the user the service runs as.
)";

int Fail(const QString& text)
{
    std::fprintf(stderr, "vqserverd-create-database: %s\n", text.toUtf8().constData());
    return 1;
}

// Claims the path for a new file, so that an existing one is never taken over.
QString CreateEmptyFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0640);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool modeSet = ::fchmod(fd, 0640) == 0;
    const int error = errno;
    ::close(fd);
    return modeSet ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (arguments.size() != 1 || arguments[0].isEmpty() || arguments[0].startsWith(u'-')) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const QString path = arguments[0];
    const QString error = CreateEmptyFile(path);
    if (!error.isEmpty())
        return Fail(QStringLiteral("cannot create %1: %2").arg(path, error));
    try {
        vqserver::BusinessServer server(vqserver::OpenStorage(path, vqserver::SqliteOpen::CreateIfMissing));
    } catch (const std::exception& e) {
        QFile::remove(path);
        return Fail(QStringLiteral("cannot create the database %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    std::printf("vqserverd-create-database: created %s\n", QFile::encodeName(path).constData());
    return 0;
}
