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
                                          size_t twoThreadsFrom, bool& oneThreadAgain,
                                          size_t* rowsFromSecondThread) {
    RowReader reader(input, ns);
    std::optional<AdoResult> r = reader.ScanData(layout, from, to, twoThreadsFrom);
    oneThreadAgain = reader.GaveUpBeforeSecond();
    if (rowsFromSecondThread && reader.RowsFromSecondThread() != 0) {
        *rowsFromSecondThread = reader.RowsFromSecondThread();
    }
    return r;
}
