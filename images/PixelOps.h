#pragma once

#include "images/TextPicture.h"

#include <QString>

#include <memory>

namespace kolbran {

struct AppState;
class PictureRows;

// A 32-bit RGB picture in memory: lines `bytesPerLine` bytes apart. The operations below use
// no QImage, so that kolbran-tool turns and greys the pictures its row reader takes without
// QtGui; ImageOps gives them QImages.
struct Pixels {
    const uchar* bits = nullptr;
    int width = 0, height = 0;
    qsizetype bytesPerLine = 0;
};

// The row reader of a plain colour JPEG or PNG that records no resolution, of up to 1 GiB
// decoded: its rows are the pixels of the ordinary load (LoadShownPicture). nullptr for any
// other file.
std::unique_ptr<PictureRows> OpenRowsForLoading(const QString& path);
// Reads every row into `out` (lines `bytesPerLine` apart); false when a row cannot be given
// or the decoder warned, and the picture must be loaded the ordinary way.
bool ReadAllRows(PictureRows& rows, uchar* out, qsizetype bytesPerLine);

// 左回転, 右回転 and ﾓﾉｸﾛ into `out` (height × width pixels for the turns, width × height for
// the grey picture, lines `outBytesPerLine` apart), as RotateLeft, RotateRight and GreyPicture.
void TurnPixelsLeft(const Pixels& picture, uchar* out, qsizetype outBytesPerLine, const PixelProgress& progress = {});
void TurnPixelsRight(const Pixels& picture, uchar* out, qsizetype outBytesPerLine, const PixelProgress& progress = {});
void GreyPixels(const Pixels& picture, uchar* out, qsizetype outBytesPerLine, const PixelProgress& progress = {});

// Saves the picture as a 24-bit Windows bitmap recording the resolution given, the bytes
// Qt's writer gives, through a temporary file; throws RuntimeError on failure.
void SavePixelsAsBitmap(const Pixels& picture, int dotsPerMeterX, int dotsPerMeterY, const QString& path);

// The checks of 保存 before it writes `target`: a name that leads to the shown file is
// refused ("元ファイルと同名…", error icon); an existing file is written only after Yes.
bool ConfirmBitmapTarget(AppState& state, const QString& source, const QString& target);

}  // namespace kolbran
