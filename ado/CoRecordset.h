#pragma once
// Creating a recordset the way the program's platform does: an object of ADO's recordset
// class, made through the activation runtime and asked for _Recordset.

#include "ado/Recordset.h"
#include "com/ComPtr.h"

struct CoRecordset {
    // A new, closed recordset. Creation goes through CoCreateInstance (in-process or local
    // server, asking IUnknown), so whichever class is registered as ADO's recordset answers.
    // Raises EOleSysError:
    //  - "<system text for the status>, ClassID: {00000535-...}" when the object cannot be
    //    created ("OLE error XXXXXXXX" in place of the text when the system has none), for
    //    instance before CoInitialize on this thread or when the class is not registered;
    //  - "Interface not supported" when the object does not speak _Recordset.
    static ComPtr<_Recordset> Create();
};
