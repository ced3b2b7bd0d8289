#pragma once
// Orders from a spreadsheet into the window: the headers' and the lines' CSV become the three
// data files "C&argar datos" loads, in the folder the window keeps its files in. The headers
// and the lines are typed into the order structures the window wrote there (PedEnc_Str.xml and
// PedRen_Str.xml, written when the operator logs in, and again by "&Crear Estructuras"), and
// the result file is an empty recordset, as no submission has answered yet.

#include <string>

#include "tools/rsxml/DelimitedImport.h"

struct OrderImportCounts {
    ImportCounts Headers;
    ImportCounts Lines;
};

// Imports `headersCsv` and `linesCsv` (as ImportDelimited does) into PedEnc.xml, PedRen.xml
// and an empty PedResult.xml in `folder` (which ends with a separator). Nothing is written
// unless both files import. Raises Exception, and writes nothing, when a structure file is
// missing (saying how the window makes it), when either file is refused (ImportDelimitedRows'
// messages), or, unless `replace`, when a data file already exists there (it may hold orders
// typed in the window and not yet submitted); an output that cannot be written is named with
// ADO's description.
OrderImportCounts ImportOrders(const std::string& folder, const std::string& headersCsv,
                               const std::string& linesCsv, bool replace);
