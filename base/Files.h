#pragma once
// The file services the program names, with the platform's path separator.

#include <string>
#include <string_view>

inline constexpr char PathDelim = '/';

// The folder part of a path, up to and including its last separator; "" when there is none.
std::string ExtractFilePath(std::string_view fileName);

// The name without its folder.
std::string ExtractFileName(std::string_view fileName);

// True when the name names an existing file that is not a folder.
bool FileExists(const std::string& fileName);

// Removes a file; false when it could not be removed.
bool DeleteFile(const std::string& fileName);

// The folder, a separator unless the folder already ends in one, and the file name.
std::string JoinPath(std::string_view folder, std::string_view fileName);
