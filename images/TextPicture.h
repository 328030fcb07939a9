#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The text picture and what it needs, on 32-bit pixels without QImage: kolbran-tool makes
// the text picture of a file its row reader takes without loading QtGui.
namespace kolbran {

// Progress of a long pixel run: the fraction done. Returns false when the run must stop
// (its window is closing).
using PixelProgress = std::function<bool(double fraction)>;

// The fraction a run shows; a divisor of 0 (a one-pixel picture) counts as done.
double ProgressFraction(double done, double divisor);

// (red + green + blue) / 3, halves to even. The sum s of the three components divided by 3
// never ends in exactly one half, so rounding it to the nearest integer is (s + 1) / 3 in
// whole numbers.
inline int GreyLevel(QRgb pixel)
{
    return int((qRed(pixel) + qGreen(pixel) + qBlue(pixel) + 1u) / 3u);
}

// The characters per line of a text picture from the input box's answer: 174 unless
// 124..360.
int TextPictureWidth(const QString& answer);
inline constexpr int kDefaultTextPictureWidth = 174;
// The same from a picture read row by row: rows are asked for in order, each possibly again
// and possibly one of the three before the last one asked, never an earlier one. The pointer
// holds the row's pixels until the next call.
using PictureRow = std::function<const QRgb*(int y)>;
QStringList TextPicture(int width, int height, const PictureRow& row, int n, const PixelProgress& progress = {});
// The text picture of a colour JPEG or PNG file read row by row, never holding the whole
// picture; nothing when the file is anything else or gives any trouble (the caller then loads
// it the ordinary way, which reports what is wrong).
std::optional<QStringList> TextPictureOfFileByRows(const QString& path, int n);
// The character of a cell from its upper and lower grey averages (0..255).
QChar TextPictureChar(double upper, double lower);
// Writes the lines in Shift_JIS with CR LF through a temporary file.
void WriteTextPicture(const QStringList& lines, const QString& path);
inline const QString kTextPictureFileName = QStringLiteral("F_TextG.txt");

}  // namespace kolbran
