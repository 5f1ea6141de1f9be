// TDataSource: the link between a data set and the controls that show it.
#pragma once

#include "DataExport.h"

#include <QObject>
#include <QPointer>

class TDataSet;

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

signals:
    // The whole contents may have changed: open, close, new record set, sort, filter, the end
    // of a DisableControls block, or the data set was destroyed.
    void DataSetChanged();
    // The current record moved (same contents).
    void RecordChanged();

private:
    friend class TDataSet;
    void DataSetDestroyed();
    QPointer<TDataSet> FDataSet;
};
