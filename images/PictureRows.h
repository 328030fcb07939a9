#pragma once

#include <QRgb>
#include <QString>

#include <memory>

namespace kolbran {

// A colour JPEG or PNG read row by row as 32-bit RGB, the pixels Qt's decoder and the
// loaded picture's conversion give, without holding the whole picture: the text picture of
// a large picture needs only a few rows at a time. Anything unusual (another format, grey,
// CMYK, a palette, transparency, interlacing, a warning, an error) makes Open or Row fail,
// and the caller reads the picture the ordinary way instead.
class PictureRows {
public:
    // nullptr when the file is not a picture this reader takes, or when the program was
    // built without the library it needs.
    static std::unique_ptr<PictureRows> Open(const QString& path);
    // The reader Open tries first for a PNG: it inflates the whole pixel data of a plain RGB
    // PNG up to 64 MB in one call. nullptr when it does not take the file (Open then reads
    // the PNG through libpng a row at a time) or the program was built without libdeflate.
    static std::unique_ptr<PictureRows> OpenInflatedPng(const QString& path);
    virtual ~PictureRows() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Row y, asked for in order: again, or one of the three before the last one asked, is
    // kept. nullptr when the row cannot be given (decoding error or warning, or an earlier row).
    virtual const QRgb* Row(int y) = 0;
    // True when every row asked for was given without a warning from the decoder.
    virtual bool Clean() const = 0;
    // True when the file records a resolution (JFIF density, PNG pHYs), which Qt's decoder
    // gives the loaded picture.
    virtual bool HasResolution() const = 0;
};

}  // namespace kolbran
