#pragma once
// Deleting several rows at once, all or nothing: a row being typed among them is dropped as
// Delete drops it, the others are deleted from the last up; when the recordset refuses one,
// the rows deleted before it come back (at the recordset's end, where it adds rows) and its
// error is raised.

#include <vector>

class TADODataSet;

// `rows`: the data set's shown rows (a row being typed among them), in any order. Refused as
// Delete is refused when the data set is closed or the recordset deletes no rows.
void DeleteRows(TADODataSet& dataSet, std::vector<int> rows);
