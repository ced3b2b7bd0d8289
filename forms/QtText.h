#pragma once
// The program's 8-bit text (the locale's codeset) to and from Qt's strings, through the
// same conversion the automation boundary uses, so a text reads the same everywhere.

#include <string>
#include <string_view>

#include <QString>

QString AnsiToQString(std::string_view text);
std::string QStringToAnsi(const QString& text);
