#include "ado/xml/DataReader.h"

#include "ado/xml/RowReader.h"

using row_reader::RowReader;

AdoResult DataReader::Read(pugi::xml_node data, XmlInput& input, XmlNamespaces& ns,
                           const RowsetLayout& layout) {
    RowReader reader(input, ns);
    return reader.ReadData(data, layout);
}

std::optional<AdoResult> DataReader::Scan(XmlInput& input, XmlNamespaces& ns,
                                          const RowsetLayout& layout, size_t from, size_t to,
                                          size_t twoThreadsFrom, bool& oneThreadAgain) {
    RowReader reader(input, ns);
    std::optional<AdoResult> r = reader.ScanData(layout, from, to, twoThreadsFrom);
    oneThreadAgain = reader.GaveUpBeforeSecond();
    return r;
}

size_t DataReader::RowsFromSecondThread() {
    return RowReader::RowsFromSecondThread();
}

void DataReader::ForgetSecondThread() {
    RowReader::RowsFromSecondThread() = 0;
}
