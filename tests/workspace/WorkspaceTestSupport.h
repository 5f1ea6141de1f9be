// Shared set-up of the workspace tests: a scripted server that holds switch records and the
// switch date in force, scripted message boxes, a temporary ini file, and a workspace form.
#pragma once

#include "ScriptedMessageBoxes.h"
#include "ScriptedServerConnection.h"
#include "TApplication.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

// Texts print as text in the test output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class TBaseListFrame;
class TvqQuorvantelixForm;
class TvqQuorvantelixFrame;

// 2019-12-01 and the days around it, as OLE day numbers.
inline constexpr int Dec01 = 43800;
inline constexpr int Nov30 = Dec01 - 1;
inline constexpr int Dec02 = Dec01 + 1;

// One switch record as the scripted server answers it.
struct SwitchRow {
    int Id = 1;
    int AccountSet = 12;
    double Day = Dec01;
    int DayComplete = 0;
    int VouchersDone = 0;
    int Switched = 0;
    int Undone = 0;
    QString Maker = QStringLiteral("1");
};

// The record-set XML of the switch list for rows.
QByteArray SwitchRecordsXml(const std::vector<SwitchRow>& rows);
// The record-set XML of an account parameter answer holding value.
QByteArray ParamAnswerXml(const QString& value);

// A scripted server that answers the workspace's business methods: the switch list from its
// rows (of the requested account set), the switch date parameter, an empty encryption table,
// and for every other method the answer scripted for it (code 0 by default).
class WorkspaceServer : public ScriptedServerConnection {
public:
    WorkspaceServer();

    std::vector<SwitchRow> Rows;
    // Per account set: the switch date in force ("" when none).
    QHash<int, QString> SwitchDates;
    // Answers scripted per method name; each is used once, in order, then code 0.
    QHash<QString, std::vector<BusinessResult>> Answers;
    // When set, the list method answers this instead of its rows.
    std::optional<BusinessResult> ListAnswer;

    // The business methods run so far whose name starts with prefix, in order.
    QStringList MethodsCalled(const QString& prefix = QString()) const;
    // The requests sent to method, in order.
    QStringList RequestsOf(const QString& method) const;
    int CountOf(const QString& method) const { return static_cast<int>(RequestsOf(method).size()); }

private:
    BusinessResult Answer(const QString& method, const QString& request);
};

// Holds the server's answer to one method until the test opens it.
class Gate {
public:
    void Wait()
    {
        ++FEntered;
        std::unique_lock<std::mutex> lock(FLock);
        FOpened.wait(lock, [this] { return FOpen; });
    }
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FOpen = true;
        }
        FOpened.notify_all();
    }
    int Entered() const { return FEntered; }

private:
    std::mutex FLock;
    std::condition_variable FOpened;
    bool FOpen = false;
    std::atomic<int> FEntered = 0;
};

// The busy indicator while it is shown; nullptr otherwise.
QWidget* ShownBusyIndicator();
// Whether a busy indicator exists at all, shown or not.
bool BusyIndicatorExists();

// Installs scripted boxes, a scripted server, a temporary ini file and a fixed host
// executable path for the lifetime of a test.
class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new workspace form, owned by the application object, not shown.
    TvqQuorvantelixForm* MakeForm();
    // Makes (when needed) and shows the form; waits until it has been shown.
    TvqQuorvantelixForm* ShowForm();
    // Frees the form (its destruction writes the ini).
    void FreeForm();
    // Chooses an account set through the chooser ("" chooses none).
    void Choose(const QString& accountSet);
    // Runs the update handlers of the switch actions, as the application does when idle.
    void Idle();
    // The switch-record list of the selected node.
    TvqQuorvantelixFrame* List() const;
    // The ini file the host uses in these tests.
    QString IniPath() const;
    // The box texts shown so far, one line each ("caption|text|0xflags").
    QStringList BoxLines() const;

    ScriptedMessageBoxes Boxes;
    std::unique_ptr<TScopedMessageBoxService> BoxesInstalled;
    std::unique_ptr<WorkspaceServer> Server;
    QTemporaryDir Dir;
    TvqQuorvantelixForm* Form = nullptr;
};
