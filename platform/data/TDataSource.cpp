/*
 * Links controls to one data set, registering with it on binding, unregistering on rebinding or
 * destruction, and emitting DataSetChanged after the data set is gone.
 */
#include "TDataSource.h"

#include "TDataSet.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    if (FDataSet) FDataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (FDataSet == dataSet) return;
    if (FDataSet) FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (dataSet) dataSet->AddDataSource(this);
    emit DataSetChanged();
}

void TDataSource::DataSetDestroyed()
{
    FDataSet = nullptr;
    emit DataSetChanged();
}
