/*
 * Passes a data set's notices on to its bound controls. Binding registers the source with the data
 * set; each move then goes to followers by direct call, and to the signal if connections are
 * counted. Followers are plain pointers, so each must be removed before it dies.
 */
#include "TDataSource.h"

#include "TDataSet.h"

#include <QMetaMethod>

#include <algorithm>

namespace {

const QMetaMethod& RecordChangedSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TDataSource::RecordChanged);
    return signal;
}

}  // namespace

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    if (FDataSet) FDataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (FDataSet == dataSet) return;
    // Unregisters before FDataSet is overwritten, since the old data set is reachable only through
    // it.
    if (FDataSet) FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (dataSet) dataSet->AddDataSource(this);
    emit DataSetChanged();
}

void TDataSource::AddRecordFollower(IRecordFollower* follower)
{
    if (follower && std::find(FFollowers.begin(), FFollowers.end(), follower) == FFollowers.end())
        FFollowers.push_back(follower);
}

void TDataSource::RemoveRecordFollower(IRecordFollower* follower)
{
    FFollowers.erase(std::remove(FFollowers.begin(), FFollowers.end(), follower), FFollowers.end());
}

void TDataSource::TellRecordMoved()
{
    // A lone follower needs no copy: the list is not read during or after its call here.
    if (FFollowers.size() == 1) {
        FFollowers.front()->RecordMoved();
    } else if (!FFollowers.empty()) {
        // A follower may remove itself or another: each still following when its turn comes hears it.
        const std::vector<IRecordFollower*> followers = FFollowers;
        // If A removes B, B is skipped; one added meanwhile waits for the next move.
        for (IRecordFollower* follower : followers)
            if (std::find(FFollowers.begin(), FFollowers.end(), follower) != FFollowers.end())
                follower->RecordMoved();
    }
    if (FRecordChangedConnections.load(std::memory_order_relaxed) > 0) emit RecordChanged();
}

void TDataSource::connectNotify(const QMetaMethod& signal)
{
    if (signal == RecordChangedSignal()) ++FRecordChangedConnections;
}

void TDataSource::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == RecordChangedSignal() && FRecordChangedConnections.load() > 0) --FRecordChangedConnections;
}

void TDataSource::DataSetDestroyed()
{
    // Cleared before the signal, so a slot that rebinds does not call into the dying data set.
    FDataSet = nullptr;
    emit DataSetChanged();
}
