/*
 * Turns selected text into the spaced hexadecimal of its bytes in the document's encoding, writing
 * each byte through HexByte.
 */
#include "binary/PartialDump.h"

#include "binary/DumpFormat.h"
#include "core/CodePage.h"

namespace kolbran {

QString PartialDumpHex(QStringView text, bool utf16, bool utf8)
{
    const QByteArray bytes = utf16 ? ToUtf16Le(text) : utf8 ? text.toUtf8() : ToSjis(text);
    QString hex;
    hex.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        hex += HexByte(uchar(bytes[i]));
        if (!utf16 || i % 2 == 1)
            hex += u' ';
    }
    return hex;
}

}  // namespace kolbran
