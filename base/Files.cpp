/*
 * Splits a path at its last '/', tests for files with stat and removes them with unlink, and joins
 * a folder to a name with exactly one separator between them.
 */
#include "Files.h"

#include <sys/stat.h>
#include <unistd.h>

std::string ExtractFilePath(std::string_view fileName) {
    size_t pos = fileName.rfind(PathDelim);
    if (pos == std::string_view::npos) {
        return {};
    }
    // The separator is kept, so "/data/a.xml" gives "/data/", to which JoinPath adds none.
    return std::string(fileName.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view fileName) {
    size_t pos = fileName.rfind(PathDelim);
    if (pos == std::string_view::npos) {
        return std::string(fileName);
    }
    return std::string(fileName.substr(pos + 1));
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0) {
        return false;
    }
    // stat follows links, so a link to a file counts and a link to a folder does not.
    return !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& fileName) {
    return unlink(fileName.c_str()) == 0;
}

std::string JoinPath(std::string_view folder, std::string_view fileName) {
    std::string out(folder);
    // An empty folder gives "/" plus the name, a path from the root.
    if (out.empty() || out.back() != PathDelim) {
        out += PathDelim;
    }
    out += fileName;
    return out;
}
