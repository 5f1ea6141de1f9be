/*
 * Builds the databases the fault tests start from and turns a database into text for comparison. A
 * stage is made on first request by copying the stage before it and running one switch step on the
 * copy, so asking for the last one makes all three. Tests copy a stage and work on the copy, as
 * the stage files are shared for the whole process. Reading back goes through SQLite's base VFS,
 * so an armed fault plan neither fails these reads nor counts them.
 */
#include "FaultTestSupport.h"
#include "OpenStorage.h"

#include "FaultyVfs.h"

#include "BusinessServer.h"
#include "DemoDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace faulttest {

namespace {

// A connection through the platform's own VFS, never the faulty one.
class PlainConnection {
public:
    explicit PlainConnection(const QString& path)
    {
        // The base VFS is named outright because the faulty one registers itself as the default.
        // Without the CREATE flag a missing file is an error, not a new empty database.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &FDb, SQLITE_OPEN_READWRITE,
                            faults::FaultyVfs::BaseName())
            != SQLITE_OK)
            throw std::runtime_error(std::string("cannot open ") + path.toStdString());
    }
    ~PlainConnection() { sqlite3_close(FDb); }
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    // Each row as its columns' texts separated by tabs, one row a line.
    QString Rows(const QString& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(FDb));
        QString text;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                text += (value ? QString::fromUtf8(value) : QStringLiteral("NULL")) + u'\t';
            }
            text += u'\n';
        }
        // An error goes into the text, after the rows read so far, so it shows up in a digest or
        // an integrity answer.
        if (rc != SQLITE_DONE)
            text += QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* FDb = nullptr;
};

QTemporaryDir& StageFolder()
{
    // Kept on the heap and not destroyed, so the stage files outlast every test and all static
    // objects.
    static QTemporaryDir* folder = new QTemporaryDir();
    return *folder;
}

void RunStep(const QString& path, const char* method)
{
    // The server lives for this one call. CopyDatabase takes the main file alone, so no server may
    // still be at work on a stage when it is copied.
    vqserver::BusinessServer server(vqserver::OpenStorage(path));
    const vqserver::ServerReply reply =
        server.Call(QString::fromLatin1(method), SwitchRequest(SwitchAccountSet, SwitchDay), 1);
    if (reply.code != 0)
        throw std::runtime_error(std::string(method) + " failed while making a stage: " + reply.message.toStdString());
}

QString MakeStage(Stage stage)
{
    // The enum's number names the file: Seeded is stage0.db, Switched is stage2.db.
    const QString path = StageFolder().filePath(QStringLiteral("stage%1.db").arg(static_cast<int>(stage)));
    switch (stage) {
    case Stage::Seeded:
        if (!vqserver::Demo::CreateDemoDatabase(path).seeded)
            throw std::runtime_error("the demonstration database was not seeded");
        break;
    case Stage::DayComplete:
        CopyDatabase(StageDatabase(Stage::Seeded), path);
        RunStep(path, "LCCP_DRZWWC_ZX");
        break;
    case Stage::Switched:
        CopyDatabase(StageDatabase(Stage::DayComplete), path);
        RunStep(path, "LCCP_QRQH_ZX");
        break;
    }
    return path;
}

} // namespace

QString SwitchRequest(int accountSetId, int day)
{
    return QStringLiteral("<Param l_ztbh=\"%1\" d_rq=\"%2\"/>").arg(accountSetId).arg(day);
}

QString StageDatabase(Stage stage)
{
    static std::map<Stage, QString> made;
    auto found = made.find(stage);
    // MakeStage may come back into this function for the earlier stage. That is harmless: it
    // finishes before emplace inserts, and `found` is then replaced. If it throws, no entry is
    // stored and the next request tries again.
    if (found == made.end())
        found = made.emplace(stage, MakeStage(stage)).first;
    return found->second;
}

void CopyDatabase(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so the old file has to go first. A leftover -wal or -journal
    // would be applied by SQLite to the new file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(to + QString::fromLatin1(suffix));
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

QString Digest(const QString& path)
{
    const PlainConnection db(path);
    QString digest = db.Rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    const QStringList tables =
        db.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            .split(u'\n', Qt::SkipEmptyParts);
    for (QString table : tables) {
        // Rows ends each value with a tab, which would otherwise become part of the name.
        table = table.trimmed();
        QStringList columns;
        for (const QString& line : db.Rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))
                                       .split(u'\n', Qt::SkipEmptyParts)) {
            const QString column = line.trimmed();
            // Times differ from run to run: the change time, the trail's time, and the change
            // time inside the trail's record texts; and so does the trail's chain over them.
            if (column.compare(u"d_sjc", Qt::CaseInsensitive) == 0 || column == u"vc_when" || column == u"vc_chain")
                continue;
            // Cuts the text at its first ' d_sjc='. Appending the marker ensures a match: "a=1
            // d_sjc=5" gives position 4 and keeps "a=1 ", while "a=1" also gives 4 and stays
            // whole.
            if (column == u"vc_before" || column == u"vc_after")
                columns.append(QStringLiteral("substr(\"%1\", 1, instr(\"%1\" || ' d_sjc=', ' d_sjc='))").arg(column));
            else
                columns.append(u'"' + column + u'"');
        }
        // Sorted by rowid, so the same rows stored in another order give another digest.
        digest += QStringLiteral("[%1]\n").arg(table)
            + db.Rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns.join(u','), table));
    }
    return digest;
}

QString IntegrityCheck(const QString& path)
{
    return PlainConnection(path).Rows(QStringLiteral("PRAGMA integrity_check")).trimmed();
}

ParamKeyScope::ParamKeyScope() : FSavedKey(qgetenv("VQ_PARAM_KEY")), FSavedKeyFile(qgetenv("VQ_PARAM_KEY_FILE"))
{
    qputenv("VQ_PARAM_KEY", "faultTestKey0123");
    qunsetenv("VQ_PARAM_KEY_FILE");
}

ParamKeyScope::~ParamKeyScope()
{
    // A null value means the variable was not set, which differs from set but empty; the
    // destructor brings back either state.
    if (FSavedKey.isNull())
        qunsetenv("VQ_PARAM_KEY");
    else
        qputenv("VQ_PARAM_KEY", FSavedKey);
    if (!FSavedKeyFile.isNull())
        qputenv("VQ_PARAM_KEY_FILE", FSavedKeyFile);
}

} // namespace faulttest
