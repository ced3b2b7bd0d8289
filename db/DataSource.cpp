/*
 * Keeps the links attached to one data source and relays the data set's events and row changes to
 * them in attachment order. AddLink and RemoveLink keep links_ and each link's back pointer in
 * step. The destructor clears the back pointers of links still attached, so they stop pointing at
 * the source. SetDataSet moves the source's registration from one data set to the next and raises
 * ActiveChanged only when the old or the new data was open.
 */
#include "db/DataSource.h"

#include <algorithm>

#include "db/ADODataSet.h"
#include "db/DataLink.h"

TDataSource::TDataSource(std::string name) : name_(std::move(name)) {}

TDataSource::~TDataSource() {
    // Detaching first lets the links, still attached, hear ActiveChanged when the data set was
    // open.
    SetDataSet(nullptr);
    for (TDataLink* link : links_) {
        link->dataSource_ = nullptr;
    }
}

void TDataSource::SetDataSet(TADODataSet* dataSet) {
    if (dataSet == dataSet_) {
        return;
    }
    bool wasActive = dataSet_ && dataSet_->Active();
    if (dataSet_) {
        dataSet_->RemoveDataSource(this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->AddDataSource(this);
    }
    NotifyActiveChanged(wasActive);
}

TDataSetState TDataSource::State() const {
    return dataSet_ ? dataSet_->State() : dsInactive;
}

void TDataSource::DataEvent(TDataEvent event, const TField* field) {
    // A handler may detach links (even itself); only links still attached hear the event.
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) {
            continue;
        }
        switch (event) {
            case TDataEvent::ActiveChanged:
                link->ActiveChanged();
                break;
            case TDataEvent::LayoutChanged:
                link->LayoutChanged();
                break;
            case TDataEvent::DataSetChanged:
                link->DataSetChanged();
                break;
            case TDataEvent::DataSetScrolled:
                link->DataSetScrolled();
                break;
            case TDataEvent::RecordChanged:
                link->RecordChanged(field);
                break;
            case TDataEvent::StateChanged:
                link->StateChanged();
                break;
            case TDataEvent::UpdateData:
                link->UpdateData();
                break;
        }
    }
}

void TDataSource::RowChange(const TRowChange& change) {
    // The same copy-and-check pattern as DataEvent, so a RowChanged handler may detach links too.
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) {
            link->RowChanged(change);
        }
    }
}

void TDataSource::AddLink(TDataLink* link) {
    links_.push_back(link);
    link->dataSource_ = this;
}

void TDataSource::RemoveLink(TDataLink* link) {
    // Erase-remove drops every copy of the link, so even a link added twice is fully removed.
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    link->dataSource_ = nullptr;
}

// wasActive must be read before dataSet_ changes; going from closed data to closed data raises
// nothing.
void TDataSource::NotifyActiveChanged(bool wasActive) {
    bool isActive = dataSet_ && dataSet_->Active();
    if (wasActive || isActive) {
        DataEvent(TDataEvent::ActiveChanged, nullptr);
    }
}
