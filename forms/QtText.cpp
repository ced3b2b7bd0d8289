#include "forms/QtText.h"

#include "base/Text.h"

// Qt's own local 8-bit conversion assumes UTF-8; the program's text follows the process
// locale, so both directions go through the same iconv conversion as automation strings.
QString AnsiToQString(std::string_view text) {
    return QString::fromStdU16String(AnsiToUtf16(text));
}

std::string QStringToAnsi(const QString& text) {
    return Utf16ToAnsi(text.toStdU16String());
}
