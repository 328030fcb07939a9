#pragma once

#include <QRgb>
#include <QString>

#include <memory>

namespace kolbran {

// A colour JPEG read row by row as 32-bit RGB, the pixels Qt's decoder gives, without
// holding the whole picture: the text picture of a large photo needs only a few rows at a
// time. Anything unusual (another format, grey or CMYK, a warning, an error) makes Open or
// Row fail, and the caller reads the picture the ordinary way instead.
class JpegRows {
public:
    // nullptr when the file is not a plain three-component JPEG this reader takes, or when
    // it was built without the JPEG library.
    static std::unique_ptr<JpegRows> Open(const QString& path);
    virtual ~JpegRows() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Row y, asked for in order: again, or one of the three before the last one asked, is
    // kept. nullptr when the row cannot be given (decoding error or warning, or an earlier row).
    virtual const QRgb* Row(int y) = 0;
    // True when every row was given without a warning from the decoder.
    virtual bool Clean() const = 0;
};

}  // namespace kolbran
