/*
 * Converts print attributes between their stored form in ViewerSettings, the PrintAttributes the
 * dialogs edit, and the TextPrintOptions the print engine takes. Reading repairs stored values
 * (font name, margin, line-number digits); writing clamps the margin again, so a read-write round
 * trip is stable. EncodeHeaderMode and the sign-and-bits decoding in ReadPrintAttributes are
 * inverses. The font list and size choices feed the dialogs, and UsablePrintFontName checks a name
 * against that list only when a GUI application is running.
 */
#include "printing/PrintAttributes.h"

#include "core/CodePage.h"
#include "core/Numbers.h"
#include "core/ViewerSettings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <cstdlib>

namespace kolbran {

int16_t EncodeHeaderMode(bool pageNumbering, bool fileName, bool date)
{
    // For example, page numbers with the file name and no date give 1 + 2 = 3; the same without
    // page numbers gives -3. The constant 1 keeps the value nonzero, so the sign always carries
    // the page-numbering flag.
    const int magnitude = 1 + (fileName ? 2 : 0) + (date ? 4 : 0);
    return int16_t(pageNumbering ? magnitude : -magnitude);
}

QString UsablePrintFontName(const QString& stored)
{
    const QString fallback = QStringLiteral(u"ＭＳ 明朝");
    // The name is trimmed before the checks, and the trimmed form is what is returned.
    const QString name = stored.trimmed();
    if (name.isEmpty())
        return fallback;
    // Bytes that are no Shift_JIS come back as U+FFFD, and as "?" once written again.
    for (const QChar c : name)
        if (c == QChar::ReplacementCharacter || c == u'?' || c.unicode() < 0x20 ||
            c.isSurrogate() || c.category() == QChar::Other_NotAssigned ||
            c.category() == QChar::Other_PrivateUse)
            return fallback;
    // A name no font answers to (written by another machine, or damaged into other
    // characters) prints in the default font, so it is shown as that.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        !PrintFontNames().contains(name))
        return fallback;
    // Reached only when every character passed the checks and, under a GUI application, the font
    // list contains the name.
    return name;
}

PrintAttributes ReadPrintAttributes(const ViewerSettings& s)
{
    PrintAttributes a;
    a.FontName = UsablePrintFontName(s.PrintFontName);
    // The size stays text; text that is not a valid size becomes 10.5 points later in
    // TextPrintOptionsFor.
    a.FontSize = s.PrintFontSize.trimmed();
    // Only a positive stored mode means page numbering; 0 counts as off.
    a.PageNumbering = s.PrintHeader > 0;
    // The decoding uses only the magnitude's bits 2 and 4. For example, -5 means no page numbers,
    // no file name, and the date.
    const int magnitude = std::abs(int(s.PrintHeader));
    a.HeaderFileName = (magnitude & 2) != 0;
    a.HeaderDate = (magnitude & 4) != 0;
    a.LineNumbers = s.PrintLineNumbers != 0;
    // Any nonzero stored value reads as one column; writing stores -1 for it.
    a.OneColumn = s.PrintColumnOption != 0;
    // A stored margin outside 0..99 mm reads as 10.
    a.LeftMarginMm = s.PrintLeftMargin >= 0 && s.PrintLeftMargin <= 99 ? s.PrintLeftMargin : 10;
    // A stored 0 reads as 4. Other values pass through unchanged; PrintNumberDigits later turns
    // anything but 2, 3 or 5 into 4.
    a.LineNumberDigits = s.PrintLineNumberWidth == 0 ? 4 : s.PrintLineNumberWidth;
    return a;
}

void WritePrintAttributes(ViewerSettings& s, const PrintAttributes& a)
{
    s.PrintFontName = a.FontName;
    s.PrintFontSize = a.FontSize;
    s.PrintHeader = EncodeHeaderMode(a.PageNumbering, a.HeaderFileName, a.HeaderDate);
    s.PrintLineNumbers = a.LineNumbers ? 1 : 0;
    s.PrintColumnOption = a.OneColumn ? -1 : 0;
    s.PrintLeftMargin = int16_t(a.LeftMarginMm >= 0 && a.LeftMarginMm <= 99 ? a.LeftMarginMm : 10);
}

std::optional<double> PrintSizeValue(const QString& text)
{
    if (!IsNumeric(text))
        return std::nullopt;
    const double v = Val(text);
    // Negating the comparison also rejects NaN. Values above 1638 are refused as well.
    if (!(v > 0) || v > 1638)
        return std::nullopt;
    return v;
}

QStringList PrintSizeChoices()
{
    return {QStringLiteral("6.4"), QStringLiteral("6.8"), QStringLiteral("7.4"), QStringLiteral("8"),
            QStringLiteral("9.6"), QStringLiteral("10.5"), QStringLiteral("12")};
}

// The printer font list: the four logical names, then the installed Japanese families whose
// names fit the 26 bytes the settings keep.
QStringList PrintFontNames()
{
    QStringList names{QStringLiteral(u"ＭＳ 明朝"), QStringLiteral(u"ＭＳ ゴシック"), QStringLiteral(u"標準明朝"),
                      QStringLiteral(u"標準ゴシック")};
    // A family is added only if it is not yet listed, needs at most 26 Shift_JIS bytes, converts
    // to exactly that many bytes, and converts back unchanged.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese))
        if (!names.contains(family) && SjisLength(family) <= 26 && ToSjis(family).size() == SjisLength(family) &&
            FromSjis(ToSjis(family)) == family)
            names.append(family);
    return names;
}

QString PrintHeaderText(const PrintAttributes& a, const QString& path, const QDate& date)
{
    QString text;
    if (a.HeaderFileName)
        text = path;
    // With both boxes the text is the path, a space, then the yyyy-MM-dd date. With only the date
    // box it starts with that space.
    if (a.HeaderDate)
        text += u' ' + date.toString(QStringLiteral("yyyy-MM-dd"));
    return text;
}

TextPrintOptions TextPrintOptionsFor(const PrintAttributes& a, const QString& path, const QDate& date,
                                     int tabWidth)
{
    TextPrintOptions o;
    // A blank font name leaves the engine's default FontName in place.
    if (!a.FontName.trimmed().isEmpty())
        o.FontName = a.FontName;
    // Text PrintSizeValue rejects, such as "abc" or "0", prints at 10.5 points.
    o.FontSize = PrintSizeValue(a.FontSize).value_or(10.5);
    o.PageNumbering = a.PageNumbering;
    o.HeaderText = PrintHeaderText(a, path, date);
    o.LineNumbers = a.LineNumbers;
    o.LineNumberDigits = a.LineNumberDigits;
    o.OneColumn = a.OneColumn;
    o.LeftMarginMm = a.LeftMarginMm;
    o.TabWidth = tabWidth;
    return o;
}

}  // namespace kolbran
