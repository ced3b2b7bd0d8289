#pragma once
// Where the program keeps its five files. A program in a folder its user can write (the build
// folder, a copy on a USB stick) keeps them beside the executable, as it always has. An
// installed program cannot write there, so its files go to the user's data folder instead,
// $XDG_DATA_HOME/pedidos/ (~/.local/share/pedidos/ when XDG_DATA_HOME is unset or not an
// absolute path), made private to the user when it has to be created.

#include <string>

// `exeFolder` (the executable's folder as ExtractFilePath gives it) when the user may write
// there; otherwise the user's data folder for the program, ending with a separator, with every
// missing folder of it created with mode 0700. Raises nothing: when no data folder can be named
// or created, the executable's folder is kept, and the first save there reports the failure.
std::string ApplicationFolder(const std::string& exeFolder);
