/*
 * Implements JpegRows with libjpeg. Start opens the file with stdio and installs an error handler
 * that longjmps back instead of letting the library end the process. It accepts only
 * three-component YCbCr or RGB pictures and starts decoding them to RGB. Row decodes forward into
 * a ring of kKept rows. Without the library, Open returns nullptr for every file.
 */
#include "images/JpegRows.h"

#include "core/FileFacade.h"

#ifdef KOLBRAN_HAVE_LIBJPEG

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace kolbran {

namespace {

// `pub` must stay the first member, because the handlers cast the library's error pointer back to
// ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool warned = false;
};

void OnError(j_common_ptr info)
{
    // Returns to the most recent setjmp, in Start or ReadLine, with the value 1, so that frame
    // returns false.
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    if (level < 0)  // a warning: the picture may be damaged
        reinterpret_cast<ErrorManager*>(info->err)->warned = true;
}

void Silent(j_common_ptr) {}

// The number of decoded rows kept in the ring; earlier rows are overwritten.
constexpr int kKept = 4;

class LibJpegRows final : public JpegRows {
public:
    ~LibJpegRows() override
    {
        // Destroy runs only when create ran; an early failure in Start leaves `info_` uncreated.
        if (created_)
            jpeg_destroy_decompress(&info_);
        if (file_)
            std::fclose(file_);
    }

    bool Start(const QString& path)
    {
        file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!file_)
            return false;
        info_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = OnError;
        errors_.pub.emit_message = OnMessage;
        errors_.pub.output_message = Silent;
        // This jump target covers the header read and the start of decompression. Later errors
        // land in ReadLine's setjmp instead.
        if (setjmp(errors_.jump))
            return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_stdio_src(&info_, file_);
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK)
            return false;
        // Grey and CMYK pictures come out of Qt's decoder in other forms: not taken here.
        if (info_.num_components != 3 ||
            (info_.jpeg_color_space != JCS_YCbCr && info_.jpeg_color_space != JCS_RGB))
            return false;
        info_.out_color_space = JCS_RGB;
        info_.dct_method = JDCT_ISLOW;
        info_.do_fancy_upsampling = TRUE;
        jpeg_start_decompress(&info_);
        // A warning raised while starting is enough to reject the file, so the caller uses the
        // ordinary load.
        if (info_.output_components != 3 || errors_.warned)
            return false;
        width_ = int(info_.output_width);
        height_ = int(info_.output_height);
        line_.resize(size_t(width_) * 3);
        kept_.assign(size_t(kKept) * size_t(width_), 0);
        return true;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Clean() const override { return !failed_ && !errors_.warned; }

    const QRgb* Row(int y) override
    {
        // With kKept 4 and next_ 10, only rows 6 to 9 are still in the ring, so asking for row 5
        // gives nullptr.
        if (failed_ || y < 0 || y >= height_ || y < next_ - kKept)
            return nullptr;
        while (next_ <= y) {
            if (!ReadLine()) {
                failed_ = true;
                return nullptr;
            }
            QRgb* out = &kept_[size_t(next_ % kKept) * size_t(width_)];
            const unsigned char* in = line_.data();
            for (int x = 0; x < width_; ++x, in += 3)
                out[x] = qRgb(in[0], in[1], in[2]);
            ++next_;
        }
        // Once a warning is seen, this row and every later one fail, and Clean reports false.
        if (errors_.warned) {
            failed_ = true;
            return nullptr;
        }
        return &kept_[size_t(y % kKept) * size_t(width_)];
    }

private:
    bool ReadLine()
    {
        // The jump buffer is set again in this frame, which is still live while the library reads,
        // so a decoding error returns false here.
        if (setjmp(errors_.jump))
            return false;
        JSAMPROW row = line_.data();
        return jpeg_read_scanlines(&info_, &row, 1) == 1;
    }

    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool failed_ = false;
    int width_ = 0, height_ = 0;
    int next_ = 0;  // the next row the decoder gives
    std::vector<unsigned char> line_;
    std::vector<QRgb> kept_;  // the last kKept rows, row y at slot y % kKept
};

}  // namespace

std::unique_ptr<JpegRows> JpegRows::Open(const QString& path)
{
    auto rows = std::make_unique<LibJpegRows>();
    // When Start fails, the unique_ptr deletes the reader, and its destructor closes what was
    // opened.
    if (!rows->Start(FromNativeSeparators(path)))
        return nullptr;
    return rows;
}

}  // namespace kolbran

#else

namespace kolbran {

std::unique_ptr<JpegRows> JpegRows::Open(const QString&)
{
    return nullptr;
}

}  // namespace kolbran

#endif
