#pragma once
// Class registration: where activation finds a component library by ProgID or class
// identifier, and the calls a component's DllRegisterServer / DllUnregisterServer make.
//
// REGISTRATION FILE FORMAT (version 1). The same format serves two places:
// - registration files beside the executable: every `*.comreg` file in the executable's
//   folder, read in name order (components shipped with the program; the build writes them);
//   then, with the same rules, those of the installation's registration folder (Activation.h);
// - the per-user registry, one file (ComUserRegistryPath), written by DllRegisterServer
//   through ComRegisterClass, for example with the `comreg` tool.
//
//     pedidos-comreg 1
//     # A comment. Blank lines are ignored.
//     [Com_Nd.Pedidos]
//     CLSID={0C5B8D3E-27A4-4F61-9B0E-5D3A1C7E9F20}
//     Library=libpedidos_service.so
//
// Rules:
// - UTF-8 text; lines end in LF (a CR before it is ignored); at most 1 MiB.
// - The first line is exactly `pedidos-comreg 1`; a file that does not start so is ignored
//   whole, as is one that cannot be read.
// - Lines starting with '#' and blank lines are comments.
// - `[ProgID]` starts a class. The ProgID is the text between the brackets exactly as
//   written (it is matched ignoring case and never trimmed): not empty, no brackets, no
//   control characters.
// - Inside a class, `Key=Value` lines; keys ignore case and blanks around keys and values
//   are dropped. `CLSID` is the braced class identifier (either case). `Library` is the
//   shared library that exports DllGetClassObject:
//     beside the executable: a path relative to the executable's folder that stays inside
//       it (not absolute; no "." or ".." parts);
//     in the per-user registry: an absolute path.
//   Other keys are ignored, for later versions.
// - A class that lacks CLSID or Library, repeats a key, or has a bad value or a line that is
//   neither a comment, a section nor `Key=Value`, is skipped; the rest of the file counts.
// - The first class found wins: process registrations, then the files beside the
//   executable in name order, then the installation's registration folder, then the per-user
//   registry.
//
// A CMake step may write such a file with file(WRITE) or file(GENERATE), or a program may
// call ComWriteRegistrationFile.
//
// The functions that change files return an HRESULT and, when they fail, record a description
// a person can act on as the thread's error object (GetErrorInfo), naming the file and the
// cause.

#include <span>
#include <string>

#include "com/Guid.h"
#include "com/Types.h"

// One registered class.
struct ComClassEntry {
    std::u16string ProgId;
    CLSID Clsid;
    std::string Library;
};

// The per-user registry file: $PEDIDOS_COM_REGISTRY when set (tests point it at a temporary
// file), else $XDG_CONFIG_HOME/pedidos/classes.comreg (an absolute XDG_CONFIG_HOME only),
// else $HOME/.config/pedidos/classes.comreg; "" when none of these can be named.
std::string ComUserRegistryPath();

// Writes (or replaces) the class `clsid` with `progId` and `libraryPath` in the per-user
// registry; an earlier entry with the same ProgID or class identifier is replaced. The file
// and its folder are created when missing; the file is replaced atomically.
// E_INVALIDARG for an unusable ProgID or a library path that is not absolute; REGDB_E_WRITEREGDB
// when the registry cannot be named, read or written, or holds lines it cannot read (it is
// then left untouched, so nothing written by hand is lost).
HRESULT ComRegisterClass(LPCOLESTR progId, REFCLSID clsid, const std::string& libraryPath);

// Removes every entry of `clsid` from the per-user registry. S_FALSE when there was none
// (or no registry file); REGDB_E_WRITEREGDB as for ComRegisterClass.
HRESULT ComUnregisterClass(REFCLSID clsid);

// The absolute file name of the loaded library (or executable) that holds `address`, for a
// component naming itself in DllRegisterServer; "" when it cannot be found.
std::string ComModuleFileName(const void* address);

// Writes a registration file holding `entries` (libraries as given, so relative names for a
// file beside the executable), replacing `fileName` atomically. E_INVALIDARG for an
// unusable ProgID or library name; REGDB_E_WRITEREGDB when the file cannot be written.
HRESULT ComWriteRegistrationFile(const std::string& fileName,
                                 std::span<const ComClassEntry> entries);
