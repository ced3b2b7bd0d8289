#pragma once
// Where the program keeps its five files. A program run from its build folder keeps them beside
// the executable, so a build runs as it is; the build marks that folder with a file of its own
// (kBuildTreeMarker). Every other program, an installed one above all, whoever runs it (root
// included, who could write into the installation), keeps them in the user's data folder,
// $XDG_DATA_HOME/pedidos/ (~/.local/share/pedidos/ when XDG_DATA_HOME is unset or not an
// absolute path), made private to the user when it has to be created. The command-line tools find
// the same folder the same way.

#include <string>

// The file the build writes beside the programs it makes.
inline constexpr char kBuildTreeMarker[] = "pedidos-build-tree";

// `exeFolder` (the executable's folder as ExtractFilePath gives it) when it holds
// kBuildTreeMarker and the user may write there; otherwise the user's data folder for the
// program, ending with a separator, with every missing folder of it created with mode 0700.
// Raises nothing: when no data folder can be named or created, the executable's folder is kept,
// and the first save there reports the failure.
std::string ApplicationFolder(const std::string& exeFolder);
