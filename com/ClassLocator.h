#pragma once
// Finding a class in the registration files beside the executable, in the installation's
// registration folder and in the per-user registry (the format is described in ComRegistry.h).
// Private to the runtime. The files are read at every lookup, so a registration made by another
// process counts at once.

#include <optional>
#include <string>
#include <string_view>

#include "com/ComRegistry.h"

// The folder of the running executable, without a trailing separator; "" when the system
// cannot say.
const std::string& ExecutableFolder();

// The first class with this ProgID (ignoring case) or class identifier, its library as an
// absolute path; nullopt when no file registers it. Beside the executable, a library must
// lie inside the executable's folder once every link in its path is resolved (the path
// handed out is the resolved one); a class whose library leads outside is refused.
// When nothing is found, `refusals` (when given) tells which files and lines that might have
// registered the class were refused, and why, as "file, line N: reason" joined by "; "
// (empty when there were none).
std::optional<ComClassEntry> FindRegisteredProgId(std::u16string_view progId,
                                                  std::string* refusals = nullptr);
std::optional<ComClassEntry> FindRegisteredClass(REFCLSID clsid, std::string* refusals = nullptr);
