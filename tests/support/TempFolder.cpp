/*
 * mkdtemp replaces the XXXXXX of the pattern in place, so after the call pattern holds the real
 * folder's path. The destructor removes the whole tree and ignores errors, so it cannot throw
 * while a failed test unwinds.
 */
#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pedidos-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const std::string file = File(name);
    WriteWholeFile(file, text);
    return file;
}

size_t TempFolder::Entries() const {
    // This uses the throwing iterator form, so it throws if the folder no longer exists.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
}

std::string ReadWholeFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& file, const std::string& bytes) {
    // The stream is a temporary, flushed and closed at the end of the statement; trunc drops any
    // longer earlier contents.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
