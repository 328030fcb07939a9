#include "images/PictureRows.h"

#include "core/FileFacade.h"

#include <QFile>
#include <QRgba64>

#include <csetjmp>
#include <cstdio>
#include <vector>

#ifdef KOLBRAN_HAVE_LIBJPEG
#include <jpeglib.h>
#endif
#ifdef KOLBRAN_HAVE_LIBPNG
#include <png.h>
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
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK)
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

class PngRows final : public KeptRows {
public:
    ~PngRows() override
    {
        if (png_)
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }

    bool Start(const QString& path)
    {
        if (!OpenFile(path))
            return false;
        unsigned char signature[8];
        if (std::fread(signature, 1, 8, file_) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            return false;
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &warned_, PngError, PngWarning);
        if (!png_)
            return false;
        info_ = png_create_info_struct(png_);
        if (!info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_init_io(png_, file_);
        png_set_sig_bytes(png_, 8);
        png_read_info(png_, info_);
        png_uint_32 w = 0, h = 0;
        int depth = 0, colourType = 0, interlace = 0;
        png_get_IHDR(png_, info_, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
        // Only plain RGB rows, 8 or 16 bits a sample, as Qt gives them without a colour table,
        // transparency or interlacing (which needs the whole picture anyway).
        if (colourType != PNG_COLOR_TYPE_RGB || (depth != 8 && depth != 16) || interlace != PNG_INTERLACE_NONE ||
            png_get_valid(png_, info_, PNG_INFO_tRNS) || w < 1 || h < 1 || w > 0x7fffffff / 8 || h > 0x7fffffff)
            return false;
        depth_ = depth;
        SetSize(int(w), int(h));
        line_.resize(size_t(w) * size_t(depth / 8) * 3);
        return !warned_;
    }

    bool HasResolution() const override { return png_get_valid(png_, info_, PNG_INFO_pHYs) != 0; }

protected:
    bool ReadRow(QRgb* out) override
    {
        if (!ReadLine())
            return false;
        const unsigned char* in = line_.data();
        if (depth_ == 8) {
            for (int x = 0; x < Width(); ++x, in += 3)
                out[x] = qRgb(in[0], in[1], in[2]);
        } else {
            // Samples are big-endian; Qt's 64-bit to 32-bit conversion rounds them.
            for (int x = 0; x < Width(); ++x, in += 6)
                out[x] = QRgba64::fromRgba64(quint16(in[0] << 8 | in[1]), quint16(in[2] << 8 | in[3]),
                                             quint16(in[4] << 8 | in[5]), 0xFFFF)
                             .toArgb32();
        }
        return true;
    }

private:
    bool ReadLine()
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_row(png_, line_.data(), nullptr);
        return true;
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    int depth_ = 8;
    std::vector<unsigned char> line_;
};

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
    {
        auto rows = std::make_unique<PngRows>();
        if (rows->Start(p))
            return rows;
    }
#endif
    Q_UNUSED(p);
    return nullptr;
}

}  // namespace kolbran
