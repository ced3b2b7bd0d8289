#include "db/DataLink.h"

#include "db/ADODataSet.h"
#include "db/DataSource.h"

TDataLink::~TDataLink() {
    if (dataSource_) {
        dataSource_->RemoveLink(this);
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) {
        return;
    }
    bool wasActive = Active();
    if (dataSource_) {
        dataSource_->RemoveLink(this);
    }
    if (source) {
        source->AddLink(this);
    }
    // A control switched to other data has to read everything anew, even when both the old
    // and the new data are open.
    if (wasActive || Active()) {
        ActiveChanged();
    }
}

TADODataSet* TDataLink::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    TADODataSet* dataSet = DataSet();
    return dataSet && dataSet->Active();
}
