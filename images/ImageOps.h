#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "images/TextPicture.h"

class QPagedPaintDevice;
class QPainter;

namespace kolbran {

struct AppState;

// Loads a picture for the image window: LoadPicture's first frame, turned upright by its
// EXIF orientation, transparency flattened over white, as 32-bit RGB. Throws as
// LoadPicture does; `*partial` as LoadPicture sets it.
QImage LoadShownPicture(const QString& path, bool* partial = nullptr);

// The whole-image operations, pixel by pixel. 左回転: (x, y) goes to (y, W−1−x);
// 右回転: (x, y) goes to (H−1−y, x); ﾓﾉｸﾛ: each pixel becomes (g, g, g), g the rounded mean.
QImage RotateLeft(const QImage& image, const PixelProgress& progress = {});
QImage RotateRight(const QImage& image, const PixelProgress& progress = {});
QImage GreyPicture(const QImage& image, const PixelProgress& progress = {});

// The analysis file: a drawing file that sets pixel units and the picture's size, then one
// Pset with the RGB form per pixel, row by row. ASCII, CR LF. Written through a temporary
// file; a stopped run leaves no file. Throws RuntimeError on a write failure.
void WriteAnalysis(const QImage& image, const QString& path, const PixelProgress& progress = {});
inline const QString kAnalysisFileName = QStringLiteral("F_kaiseki.txt");

// The text picture of an image, n characters a line, trailing blanks stripped. An empty
// list when stopped.
QStringList TextPicture(const QImage& image, int n, const PixelProgress& progress = {});

// Saves a picture as a Windows bitmap through a temporary file; throws on failure.
void SaveBitmap(const QImage& image, const QString& path);

// Paper choices of the print menu.
inline constexpr int kPaperFitPrinter = 5;
inline constexpr int kPaperCustom = 6;
QString PaperName(int choice);        // "はがき" … "任意"
QSizeF PaperTableSize(int choice);    // width × height mm as stored; choices 0..4
// The paper size a choice gives: the table (custom: `custom` clamped to 105..420 × 74..297),
// exchanged for a portrait printer; choice 5: the printable area as it is.
QSizeF PaperSizeFor(int choice, const QSizeF& printable, bool portrait, const QSizeF& custom = {});
int ClampCustomWidth(double mm);   // 105..420
int ClampCustomHeight(double mm);  // 74..297

// Where the picture lands on the paper, mm from the printable area's corner.
// fitMode 0: fitted to the paper width, 1: to its height.
QRectF PrintRectangle(const QSizeF& paper, int fitMode, const QSize& picture);
// "印刷します！…" the print question.
QString PrintQuestion(const QString& paperName, int fitMode, const QSizeF& paper,
                      const QString& lineBreak = QStringLiteral("\r\n"));
// Paints the picture at `rect` (mm from the printable corner) with a painter active on the device.
void PaintPictureMm(QPainter& painter, const QPagedPaintDevice& device, const QImage& image, const QRectF& rect);
// The printable area of a device in mm.
QSizeF PrintableSizeMm(const QPagedPaintDevice& device);

// The paper-size list of the help menu.
QString PaperSizeListText(const QString& lineBreak = QStringLiteral("\r\n"));

}  // namespace kolbran
