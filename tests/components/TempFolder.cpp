/*
 * Makes a uniquely named folder under the system temporary folder on construction and removes it,
 * with all its contents, on destruction.
 */
#include "TempFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pedidos-test-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place, so the string itself becomes the new folder's
    // path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}
