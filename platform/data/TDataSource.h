// TDataSource: the link between a data set and the controls that show it.
#pragma once

#include "DataExport.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <vector>

class TDataSet;

// What follows the current record on every move, called directly rather than through a
// signal: a grid follows its data set's cursor also through look-ups made in a loop (a
// selection checked against a reload), where a signal's cost for each move would count.
class VQ_DATA_EXPORT IRecordFollower {
public:
    // The current record moved. Must not destroy the data source it follows.
    virtual void RecordMoved() = 0;

protected:
    ~IRecordFollower() = default;
};

// Tells the controls bound to it what happened to its data set. While the data set's controls
// are disabled nothing is emitted; the last EnableControls emits DataSetChanged once.
class VQ_DATA_EXPORT TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    // Binds to `dataSet` (nullptr unbinds); emits DataSetChanged when the binding changes.
    void SetDataSet(TDataSet* dataSet);
    // FOLLOWER hears every move of the current record (before RecordChanged is emitted) until
    // it is removed; adding one twice adds it once.
    void AddRecordFollower(IRecordFollower* follower);
    void RemoveRecordFollower(IRecordFollower* follower);

signals:
    // The whole contents may have changed: open, close, new record set, sort, filter, the end
    // of a DisableControls block, or the data set was destroyed.
    void DataSetChanged();
    // The current record moved (same contents).
    void RecordChanged();

protected:
    // Counts what is connected to RecordChanged, so that a move nobody connected to costs no signal.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    friend class TDataSet;
    void DataSetDestroyed();
    void TellRecordMoved();
    QPointer<TDataSet> FDataSet;
    std::vector<IRecordFollower*> FFollowers;
    // Connections to RecordChanged; too high (a disconnect of every signal at once is not
    // counted) only costs a signal nobody hears.
    std::atomic<int> FRecordChangedConnections{0};
};
