// The reference host's command line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct HostOptions {
    QString databasePath;     // empty: the demo database in the user's data directory
    QString pgConnection;     // non-empty: run the server on this PostgreSQL database instead
    int userId = 1;           // the logged-in user
    QString screenshotPath;   // non-empty: render the window to this PNG after start-up, then exit
    QString modulePath;       // empty: the module next to the host's build or install
    std::optional<int> accountSet;   // chosen through the host message after start-up
    // Non-empty: log in to vqserverd at these HOST:PORT instances instead of running the
    // embedded server.
    QStringList serverTargets;
    QString caFile;                  // the certificate authority the server's certificate is checked with
    bool plaintextLoopbackDev = false;   // development only: no TLS, loopback servers only
    QString loginName;               // filled into the login dialog
    bool passwordStdin = false;      // read the password from standard input instead of the dialog
};

// Parses the arguments; on a usage error answers nothing and fills error. --help answers
// nothing, sets *helpAsked and puts the help text into error.
std::optional<HostOptions> ParseHostOptions(const QStringList& arguments, QString& error, bool* helpAsked = nullptr);
