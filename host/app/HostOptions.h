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
};

// Parses the arguments; on a usage error answers nothing and fills error. --help answers
// nothing, sets *helpAsked and puts the help text into error.
std::optional<HostOptions> ParseHostOptions(const QStringList& arguments, QString& error, bool* helpAsked = nullptr);
