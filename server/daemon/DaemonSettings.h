#pragma once
// vqserverd's settings: a config file of "name = value" lines, then command-line flags of the
// same names ("--name value"), which win.
#include <QString>
#include <QStringList>

#include <optional>

namespace vqserverd {

struct DaemonSettings {
    QStringList configFiles;       // the config files read, in their order
    QString listen = QStringLiteral("127.0.0.1:50051");   // loopback only unless told otherwise
    QString database;              // the server's SQLite file (must exist), or
    QString pg;                    // a PostgreSQL database: libpq connection string or URI
    QString certFile;              // PEM certificate chain of this server
    QString keyFile;               // PEM private key of the certificate
    bool plaintextLoopbackDev = false;   // development only: no TLS, loopback addresses only
    int workers = 8;               // database connections, and so business calls at once
    int maxRequestBytes = 1024 * 1024;
    int maxReplyBytes = 256 * 1024 * 1024;
    int maxReplyBytesInFlight = 1024 * 1024 * 1024;   // answers on their way out at once, each counted twice
    int sessionMinutes = 12 * 60;     // the absolute end of a login session, however used
    int sessionIdleMinutes = 60;      // a session unused this long ends before that
    int loginFailureDelayMs = 1000;   // grows with each further failure of the same name or address
    int loginThreads = 0;          // logins hashed at once; 0: half the machine's cores
    int loginQueue = 64;           // logins waiting for a hash thread; more are turned away
    int tlsHandshakeSeconds = 20;  // a connection that has not finished its handshake by then is closed
    int shutdownGraceSeconds = 30;
    int pauseBeforeCommitMs = 0;   // fault drills: hold every change just before it commits
    int holdLoginMs = 0;           // fault drills: hold every login before its hash
};

// Parses the arguments (without the program name); nullopt with `error` set on a usage error,
// nullopt with `error` empty for --help.
std::optional<DaemonSettings> ParseDaemonArguments(const QStringList& arguments, QString& error);

extern const char* const DaemonUsage;

} // namespace vqserverd
