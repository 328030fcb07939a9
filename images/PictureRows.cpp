#include "images/PictureRows.h"

#include "core/FileFacade.h"
#include "core/LargeMemory.h"

#include <QFile>

#include <csetjmp>
#include <memory>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#ifdef KOLBRAN_HAVE_LIBJPEG
#include <jpeglib.h>
#endif
#ifdef KOLBRAN_HAVE_LIBPNG
#include <png.h>
#endif
#if defined(KOLBRAN_HAVE_LIBPNG) && defined(KOLBRAN_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace kolbran {

namespace {

constexpr int kKept = 4;

// The rows kept and the order rule; a reader fills the next row from its decoder.
class KeptRows : public PictureRows {
public:
    ~KeptRows() override
    {
        if (file_)
            std::fclose(file_);
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Clean() const override { return !failed_ && !warned_; }
    const QRgb* Row(int y) override
    {
        if (failed_ || y < 0 || y >= height_ || y < next_ - kKept)
            return nullptr;
        while (next_ <= y) {
            if (!ReadRow(&kept_[size_t(next_ % kKept) * size_t(width_)]) || warned_) {
                failed_ = true;
                return nullptr;
            }
            ++next_;
        }
        return &kept_[size_t(y % kKept) * size_t(width_)];
    }

protected:
    bool OpenFile(const QString& path)
    {
        file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
        return file_ != nullptr;
    }
    void SetSize(int width, int height)
    {
        width_ = width;
        height_ = height;
        kept_.assign(size_t(kKept) * size_t(width_), 0);
    }
    // Decodes the next row into `out` (width pixels); false on an error.
    virtual bool ReadRow(QRgb* out) = 0;

    std::FILE* file_ = nullptr;
    bool warned_ = false;

private:
    bool failed_ = false;
    int width_ = 0, height_ = 0;
    int next_ = 0;  // the next row the decoder gives
    std::vector<QRgb> kept_;  // the last kKept rows, row y at slot y % kKept
};

#ifdef KOLBRAN_HAVE_LIBJPEG

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool* warned = nullptr;
};

void JpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0)  // a warning: the picture may be damaged
        *reinterpret_cast<JpegErrors*>(info->err)->warned = true;
}

void JpegSilent(j_common_ptr) {}

// The orientation an APP1 Exif block records (tag 0x0112 of the first directory), 1 (as
// stored) when it records none or cannot be read.
int ExifOrientation(const unsigned char* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const unsigned char* tiff = data + 6;
    const size_t length = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto u16 = [&](size_t at) -> unsigned {
        return little ? unsigned(tiff[at]) | unsigned(tiff[at + 1]) << 8
                      : unsigned(tiff[at]) << 8 | unsigned(tiff[at + 1]);
    };
    const auto u32 = [&](size_t at) -> size_t {
        return little ? size_t(u16(at)) | size_t(u16(at + 2)) << 16
                      : size_t(u16(at)) << 16 | size_t(u16(at + 2));
    };
    const size_t directory = u32(4);
    if (directory > length || length - directory < 2)
        return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + size_t(i) * 12;
        if (entry > length || length - entry < 12)
            return 1;
        if (u16(entry) == 0x0112)
            return int(u16(entry + 8));
    }
    return 1;
}

class JpegRows final : public KeptRows {
public:
    ~JpegRows() override
    {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }

    bool Start(const QString& path)
    {
        if (!OpenFile(path))
            return false;
        info_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = JpegError;
        errors_.pub.emit_message = JpegMessage;
        errors_.pub.output_message = JpegSilent;
        errors_.warned = &warned_;
        if (setjmp(errors_.jump))
            return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_stdio_src(&info_, file_);
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK)
            return false;
        // A photo to be turned upright by its EXIF orientation is left to the whole load,
        // which turns it.
        for (jpeg_saved_marker_ptr m = info_.marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && ExifOrientation(m->data, m->data_length) > 1)
                return false;
        // Grey and CMYK pictures come out of Qt's decoder in other forms: not taken here.
        if (info_.num_components != 3 || (info_.jpeg_color_space != JCS_YCbCr && info_.jpeg_color_space != JCS_RGB))
            return false;
#if defined(JCS_EXTENSIONS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // libjpeg-turbo writes B, G, R, 255: a 32-bit RGB pixel as it lies in memory.
        info_.out_color_space = JCS_EXT_BGRA;
        direct_ = true;
#else
        info_.out_color_space = JCS_RGB;
#endif
        info_.dct_method = JDCT_ISLOW;
        info_.do_fancy_upsampling = TRUE;
        jpeg_start_decompress(&info_);
        if (info_.output_components != (direct_ ? 4 : 3) || warned_)
            return false;
        SetSize(int(info_.output_width), int(info_.output_height));
        if (!direct_)
            line_.resize(size_t(info_.output_width) * 3);
        return true;
    }

    bool HasResolution() const override { return info_.density_unit != 0; }

protected:
    bool ReadRow(QRgb* out) override
    {
        if (direct_)
            return ReadLine(reinterpret_cast<JSAMPROW>(out));
        if (!ReadLine(line_.data()))
            return false;
        const unsigned char* in = line_.data();
        for (int x = 0; x < Width(); ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
        return true;
    }

private:
    bool ReadLine(JSAMPROW row)
    {
        if (setjmp(errors_.jump))
            return false;
        return jpeg_read_scanlines(&info_, &row, 1) == 1;
    }

    jpeg_decompress_struct info_{};
    JpegErrors errors_{};
    bool created_ = false;
    bool direct_ = false;  // rows decoded straight into 32-bit pixels
    std::vector<unsigned char> line_;
};

#endif

#ifdef KOLBRAN_HAVE_LIBPNG

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp)
{
    *static_cast<bool*>(png_get_error_ptr(png)) = true;
}

// libpng's read and info structures, freed with their holder. Errors jump back to the
// caller's setjmp; warnings set `*warned`.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { Free(); }

    bool Create(bool* warned)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, warned, PngError, PngWarning);
        if (png)
            info = png_create_info_struct(png);
        return png && info;
    }
    void Free()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        png = nullptr;
        info = nullptr;
    }
};

// One row of 8- or 16-bit RGB samples as 32-bit pixels. 16-bit samples are big-endian and
// rounded as Qt's 64-bit to 32-bit conversion rounds them.
void PngRgbRow(const unsigned char* in, int width, int depth, QRgb* out)
{
    if (depth == 8) {
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
    } else {
        // QRgba64::toArgb32's rounding of each sample, written out so that the loop stays simple.
        const auto eight = [](unsigned v) { return (v + 128 - ((v + 128) >> 8)) >> 8; };
        for (int x = 0; x < width; ++x, in += 6)
            out[x] = 0xFF000000u | eight(unsigned(in[0]) << 8 | in[1]) << 16 |
                     eight(unsigned(in[2]) << 8 | in[3]) << 8 | eight(unsigned(in[4]) << 8 | in[5]);
    }
}

// libpng's checks of the header and of every chunk before the pixels: only plain RGB rows,
// 8 or 16 bits a sample, as Qt gives them without a colour table, transparency or
// interlacing (which needs the whole picture anyway). Warnings land in `warned`.
bool PlainRgbHeader(png_structp png, png_infop info, const bool& warned, int& width, int& height, int& depth)
{
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    if (colourType != PNG_COLOR_TYPE_RGB || (depth != 8 && depth != 16) || interlace != PNG_INTERLACE_NONE ||
        png_get_valid(png, info, PNG_INFO_tRNS) || w < 1 || h < 1 || w > 0x7fffffff / 8 || h > 0x7fffffff)
        return false;
    width = int(w);
    height = int(h);
    return !warned;
}

class PngRows final : public KeptRows {
public:
    bool Start(const QString& path)
    {
        if (!OpenFile(path))
            return false;
        unsigned char signature[8];
        if (std::fread(signature, 1, 8, file_) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            return false;
        if (!png_.Create(&warned_))
            return false;
        if (setjmp(png_jmpbuf(png_.png)))
            return false;
        png_init_io(png_.png, file_);
        png_set_sig_bytes(png_.png, 8);
        int w = 0, h = 0;
        if (!PlainRgbHeader(png_.png, png_.info, warned_, w, h, depth_))
            return false;
        SetSize(w, h);
        line_.resize(size_t(w) * size_t(depth_ / 8) * 3);
        return true;
    }

    bool HasResolution() const override { return png_get_valid(png_.png, png_.info, PNG_INFO_pHYs) != 0; }

protected:
    bool ReadRow(QRgb* out) override
    {
        if (!ReadLine())
            return false;
        PngRgbRow(line_.data(), Width(), depth_, out);
        return true;
    }

private:
    bool ReadLine()
    {
        if (setjmp(png_jmpbuf(png_.png)))
            return false;
        png_read_row(png_.png, line_.data(), nullptr);
        return true;
    }

    PngReader png_;
    int depth_ = 8;
    std::vector<unsigned char> line_;
};

#ifdef KOLBRAN_HAVE_LIBDEFLATE

// Pixel data (a filter byte and the samples of every row) up to this size, in a file up to
// this size, is inflated in one call into one buffer, which is several times faster than
// zlib's inflating a row at a time; larger pictures go row by row through libpng, which
// holds a row at a time.
constexpr qint64 kWholeInflateLimit = qint64(64) << 20;

quint32 BigEndian32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// libpng reads the header and the chunks before the pixels from the file's bytes in memory.
struct PngSource {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

void ReadFromSource(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "unexpected end of file");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// Undoes a row's filter in place; `prev` is the row above, already undone (zeros above the
// first row). Samples are Bpp bytes apart from the same sample of the pixel on the left,
// which is kept in `left` rather than read back from the row.
template <int Bpp>
bool Unfilter(int type, unsigned char* row, const unsigned char* prev, size_t n)
{
    unsigned char left[Bpp] = {};
    unsigned char upperLeft[Bpp] = {};
    switch (type) {
    case 0:
        return true;
    case 1:
        for (size_t i = 0; i < n; i += Bpp)
            for (int k = 0; k < Bpp; ++k)
                row[i + k] = left[k] = (unsigned char)(row[i + k] + left[k]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = (unsigned char)(row[i] + prev[i]);
        return true;
    case 3:
        for (size_t i = 0; i < n; i += Bpp)
            for (int k = 0; k < Bpp; ++k)
                row[i + k] = left[k] = (unsigned char)(row[i + k] + ((left[k] + prev[i + k]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < n; i += Bpp)
            for (int k = 0; k < Bpp; ++k) {
                const int a = left[k], b = prev[i + k], c = upperLeft[k];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                row[i + k] = left[k] = (unsigned char)(row[i + k] + predicted);
                upperLeft[k] = (unsigned char)b;
            }
        return true;
    default:
        return false;
    }
}

// An uninitialised byte buffer for a file and for its pixel data.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { Release(); }

    bool Allocate(size_t size)
    {
        Release();
        data_ = AllocateLarge(size);
        size_ = allocated_ = data_ ? size : 0;
        return data_ != nullptr;
    }
    void Release()
    {
        FreeLarge(data_, allocated_);
        data_ = nullptr;
        size_ = allocated_ = 0;
    }
    unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }
    void Shrink(size_t size) { size_ = std::min(size_, size); }

private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0, allocated_ = 0;
};

// A plain RGB PNG whose pixel data is inflated whole with libdeflate; libpng still reads
// and checks everything before the pixels, so the pictures taken and the warnings are its
// own. Anything it does not check itself makes Start fail: a chunk CRC, a zlib stream that
// does not end exactly at the last pixel and the last IDAT, a chunk after the pixels other
// than plain text and IEND, any byte after IEND.
class InflatedPngRows final : public KeptRows {
public:
    bool Start(const QString& path)
    {
        if (!OpenFile(path) || !ReadFile())
            return false;
        if (!png_.Create(&warned_))
            return false;
        PngSource source{file_bytes_.Data(), file_bytes_.Size(), 0};
        if (setjmp(png_jmpbuf(png_.png)))
            return false;
        png_set_read_fn(png_.png, &source, ReadFromSource);
        int w = 0, h = 0;
        if (!PlainRgbHeader(png_.png, png_.info, warned_, w, h, depth_))
            return false;
        hasResolution_ = png_get_valid(png_.png, png_.info, PNG_INFO_pHYs) != 0;
        png_.Free();
        // libpng stops after the first IDAT's length and type.
        if (source.at < 16 || std::memcmp(file_bytes_.Data() + source.at - 4, "IDAT", 4) != 0)
            return false;
        rowBytes_ = size_t(w) * size_t(depth_ / 8) * 3;
        const qint64 raw = qint64(h) * qint64(rowBytes_ + 1);
        if (raw > kWholeInflateLimit)
            return false;
        size_t pixelData = 0;
        if (!GatherPixelData(source.at - 8, pixelData) || !Inflate(source.at, pixelData, size_t(raw)))
            return false;
        file_bytes_.Release();
        above_.assign(rowBytes_, 0);
        SetSize(w, h);
        return true;
    }

    bool HasResolution() const override { return hasResolution_; }

protected:
    bool ReadRow(QRgb* out) override
    {
        unsigned char* line = raw_.Data() + size_t(row_) * (rowBytes_ + 1);
        const unsigned char* above = row_ == 0 ? above_.data() : line - rowBytes_;
        const bool undone = depth_ == 8 ? Unfilter<3>(line[0], line + 1, above, rowBytes_)
                                        : Unfilter<6>(line[0], line + 1, above, rowBytes_);
        if (!undone)
            return false;
        PngRgbRow(line + 1, Width(), depth_, out);
        ++row_;
        return true;
    }

private:
    // The whole file, when its header names a plain RGB picture small enough.
    bool ReadFile()
    {
        unsigned char head[33];
        if (std::fread(head, 1, sizeof head, file_) != sizeof head || png_sig_cmp(head, 0, 8) != 0 ||
            std::memcmp(head + 12, "IHDR", 4) != 0 || (head[24] != 8 && head[24] != 16) || head[25] != 2 ||
            head[28] != 0)
            return false;
        const qint64 w = BigEndian32(head + 16), h = BigEndian32(head + 20);
        if (w > kWholeInflateLimit || h > kWholeInflateLimit || h * (1 + w * head[24] / 8 * 3) > kWholeInflateLimit ||
            std::fseek(file_, 0, SEEK_END) != 0)
            return false;
        const long size = std::ftell(file_);
        if (size < long(sizeof head) || size > kWholeInflateLimit || std::fseek(file_, 0, SEEK_SET) != 0)
            return false;
        if (!file_bytes_.Allocate(size_t(size)))
            return false;
        file_bytes_.Shrink(std::fread(file_bytes_.Data(), 1, file_bytes_.Size(), file_));
        std::fclose(file_);
        file_ = nullptr;
        return true;
    }

    // Checks the IDAT chunks from `at` on and moves their data together to follow the
    // first one's. Only plain text chunks (tEXt, with a keyword of 1 to 79 bytes) may follow
    // them, then IEND must end the file.
    bool GatherPixelData(size_t at, size_t& gathered)
    {
        unsigned char* bytes = file_bytes_.Data();
        const size_t size = file_bytes_.Size(), first = at + 8;
        gathered = 0;
        bool pixels = true;
        int texts = 0;
        for (;;) {
            if (size - at < 12)
                return false;
            const quint32 length = BigEndian32(bytes + at);
            if (length > size - at - 12)
                return false;
            const unsigned char* type = bytes + at + 4;
            const unsigned char* data = type + 4;
            if (libdeflate_crc32(0, type, length + 4) != BigEndian32(data + length))
                return false;
            if (pixels && std::memcmp(type, "IDAT", 4) == 0) {
                std::memmove(bytes + first + gathered, data, length);
                gathered += length;
            } else if (std::memcmp(type, "tEXt", 4) == 0) {
                pixels = false;
                const auto* end = static_cast<const unsigned char*>(std::memchr(data, 0, std::min<size_t>(length, 80)));
                if (!end || end == data || length > (1u << 20) || ++texts > 100)
                    return false;
            } else {
                return std::memcmp(type, "IEND", 4) == 0 && length == 0 && at + 12 == size;
            }
            at += 12 + size_t(length);
        }
    }

    bool Inflate(size_t at, size_t length, size_t raw)
    {
        if (!raw_.Allocate(raw))
            return false;
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        if (!inflater)
            return false;
        size_t in = 0, out = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress_ex(inflater, file_bytes_.Data() + at, length, raw_.Data(), raw, &in, &out);
        libdeflate_free_decompressor(inflater);
        return result == LIBDEFLATE_SUCCESS && in == length && out == raw;
    }

    PngReader png_;
    ByteBuffer file_bytes_;
    ByteBuffer raw_;  // each row: its filter type, then its samples
    std::vector<unsigned char> above_;  // the zeros above the first row
    size_t rowBytes_ = 0;
    int depth_ = 8;
    int row_ = 0;
    bool hasResolution_ = false;
};

#endif
#endif

}  // namespace

std::unique_ptr<PictureRows> PictureRows::Open(const QString& path)
{
    const QString p = FromNativeSeparators(path);
#ifdef KOLBRAN_HAVE_LIBJPEG
    {
        auto rows = std::make_unique<JpegRows>();
        if (rows->Start(p))
            return rows;
    }
#endif
#ifdef KOLBRAN_HAVE_LIBPNG
    if (auto rows = OpenInflatedPng(p))
        return rows;
    {
        auto rows = std::make_unique<PngRows>();
        if (rows->Start(p))
            return rows;
    }
#endif
    Q_UNUSED(p);
    return nullptr;
}

std::unique_ptr<PictureRows> PictureRows::OpenInflatedPng(const QString& path)
{
#if defined(KOLBRAN_HAVE_LIBPNG) && defined(KOLBRAN_HAVE_LIBDEFLATE)
    auto rows = std::make_unique<InflatedPngRows>();
    if (rows->Start(FromNativeSeparators(path)))
        return rows;
#else
    Q_UNUSED(path);
#endif
    return nullptr;
}

}  // namespace kolbran
