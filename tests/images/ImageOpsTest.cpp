/*
 * Tests the picture operations behind the image window: quarter turns, grey levels, the pixel
 * analysis file, the text picture, reading files row by row, the PNG inflater, bitmap saving,
 * paper sizes and print rectangles, stored print settings, loading of many formats, the
 * save-target check and PDF output. Results are held against Qt's own decoders and writers,
 * against a plain pixel-by-pixel text picture, or against fixed bytes. A PNG builder makes files
 * byte by byte, so every filter type and damage case can be fed to the inflating reader. The
 * fixture starts one QGuiApplication for the suite and gives each test its own temporary
 * directory.
 */
#include "images/ImageBrowser.h"
#include "images/ImageOps.h"
#include "images/ImageWindowLogic.h"
#include "images/PictureRows.h"

#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Numbers.h"
#include "core/RuntimeError.h"
#include "core/PaintJob.h"
#include "images/PdfOptions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kolbran;

namespace {

// Pixels named by one number each: red is the number (below 256), green and blue keep
// larger pictures' pixels apart.
QImage Numbered(int w, int h)
{
    // The pixel's index y × w + x is split: its low byte goes to red and the next byte to green,
    // so pixels stay distinct in pictures of up to 65536 pixels. Blue is fixed at 100.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((y * w + x) & 0xFF, (y * w + x) >> 8, 100));
    return image;
}

int Number(const QImage& image, int x, int y)
{
    // Only red is read, so the number names a pixel uniquely only in pictures of at most 256
    // pixels, such as the 3 × 2 one it is used with.
    return qRed(image.pixel(x, y));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", which differs from any bytes a test
    // expects, an empty file included.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ImageOps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because QGuiApplication keeps references to them for as long as
        // it lives. The instance check lets later suites reuse the one application, which is never
        // deleted.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Made afresh for each test and removed with the fixture, so names such as ours.bmp or p.pdf
    // never carry over between tests.
    QTemporaryDir dir;
};

TEST_F(ImageOps, TurnsMapEveryPixel)
{
    // 3 × 2, and a size that crosses the blocks the turns copy in, with ragged edges.
    for (const QSize size : {QSize(3, 2), QSize(70, 45)}) {
        const int w = size.width(), h = size.height();
        const QImage a = Numbered(w, h);
        const QImage right = RotateRight(a);
        ASSERT_EQ(right.size(), QSize(h, w));
        const QImage left = RotateLeft(a);
        ASSERT_EQ(left.size(), QSize(h, w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Turning right sends (x, y) to (h − 1 − y, x), and turning left sends it to (y, w
                // − 1 − x). In the 3 × 2 picture, pixel (0, 0) ends at (1, 0) and at (0, 2), as
                // checked at the end.
                ASSERT_EQ(right.pixel(h - 1 - y, x), a.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(left.pixel(y, w - 1 - x), a.pixel(x, y)) << x << "," << y;
            }
        // Four right turns, and a left turn undone by a right one, must give back exactly the same
        // pixels.
        QImage four = a;
        for (int i = 0; i < 4; ++i)
            four = RotateRight(four);
        EXPECT_EQ(four, a);
        EXPECT_EQ(RotateRight(RotateLeft(a)), a);
        EXPECT_EQ(RotateLeft(RotateRight(a)), a);
    }
    // Top-left goes to the top-right corner turning right, to the bottom-left turning left.
    const QImage a = Numbered(3, 2);
    EXPECT_EQ(Number(RotateRight(a), 1, 0), 0);
    EXPECT_EQ(Number(RotateLeft(a), 0, 2), 0);
}

TEST_F(ImageOps, TurnsThinPicturesAndReportsProgressWithoutDividingByZero)
{
    for (const QSize size : {QSize(1, 1), QSize(1, 5), QSize(5, 1)}) {
        const QImage a = Numbered(size.width(), size.height());
        double last = -1;
        // The callback keeps the last fraction reported; a picture of one row or one column must
        // still end at exactly 1.0.
        const QImage r = RotateRight(a, [&](double f) { last = f; return true; });
        EXPECT_EQ(r.size(), size.transposed());
        EXPECT_DOUBLE_EQ(last, 1.0) << size.width() << "x" << size.height();
        last = -1;
        const QImage l = RotateLeft(a, [&](double f) { last = f; return true; });
        EXPECT_DOUBLE_EQ(last, 1.0);
        EXPECT_EQ(RotateLeft(r), a);
        EXPECT_EQ(RotateRight(l), a);
    }
    // Zero of zero counts as done, so the progress shows 100.00 % instead of dividing by zero.
    EXPECT_EQ(FormatPercent(ProgressFraction(0, 0)), QStringLiteral("100.00 %"));
}

TEST_F(ImageOps, GreyIsTheRoundedMeanHalvesToEven)
{
    // The expected levels are the channels' mean, rounded: (10 + 20 + 31) / 3 = 20.33 gives 20, (0
    // + 0 + 2) / 3 = 0.67 gives 1, and (1 + 2 + 4) / 3 = 2.33 gives 2.
    struct Case {
        QRgb in;
        int grey;
    } cases[] = {{qRgb(10, 20, 31), 20}, {qRgb(0, 0, 1), 0}, {qRgb(0, 0, 2), 1},
                 {qRgb(255, 255, 255), 255}, {qRgb(1, 2, 4), 2}, {qRgb(0, 1, 3), 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GreyLevel(c.in), c.grey) << qRed(c.in) << "," << qGreen(c.in) << "," << qBlue(c.in);
        // GreyPicture must put the same level into all three channels of each pixel.
        QImage one(1, 1, QImage::Format_RGB32);
        one.setPixel(0, 0, c.in);
        EXPECT_EQ(GreyPicture(one).pixel(0, 0), qRgb(c.grey, c.grey, c.grey));
    }
}

TEST_F(ImageOps, AnalysisFileIsOnePsetPerPixelRowByRow)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    WriteAnalysis(image, Path("a.txt"));
    // The header names scale mode 3 and the size, and a blank line follows. Then comes one Pset
    // line per pixel with its 0-based position and RGB, and every line ends in CRLF.
    EXPECT_EQ(ReadAll(Path("a.txt")), QByteArray("ScaleMode,3\r\nImgSize, 2, 1\r\n\r\n"
                                                 "Pset,0,0,RGB,255,0,0\r\nPset,1,0,RGB,0,0,255\r\n"));

    // Rows in order, x inside y; a stopped run leaves no file.
    const QImage tall = Numbered(1, 2);
    WriteAnalysis(tall, Path("b.txt"));
    // Numbered(1, 2) gives pixel (0, 1) the index 1, so red 1, green 0 and the fixed blue 100.
    EXPECT_EQ(ReadAll(Path("b.txt")),
              QByteArray("ScaleMode,3\r\nImgSize, 1, 2\r\n\r\nPset,0,0,RGB,0,0,100\r\nPset,0,1,RGB,1,0,100\r\n"));
    WriteAnalysis(tall, Path("c.txt"), [](double) { return false; });
    EXPECT_FALSE(QFile::exists(Path("c.txt")));
    // A directory that does not exist makes the write throw.
    EXPECT_THROW(WriteAnalysis(tall, Path("missing/d.txt")), RuntimeError);
}

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture whose top half is `top` and bottom half `bottom` in every two-row band.
QImage Bands(int w, int h, QRgb top, QRgb bottom)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, y % 2 == 0 ? top : bottom);
    return image;
}

TEST_F(ImageOps, TextPictureCharactersFromTheUpperAndLowerHalves)
{
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
    struct Case {
        QImage image;
        QString line;
    } cases[] = {
        {Bands(174, 2, black, white), QString(174, QChar(0xFF82))},  // ﾂ: dark above, light below
        {Bands(174, 2, white, black), QString(174, u'*')},
        {Filled(174, 2, grey), QString(174, u'e')},
        {Filled(174, 2, black), QString(174, u'M')},
        {Filled(174, 2, white), QString()},
    };
    // With n = 174 and a 174-pixel width, each character covers one pixel across and two rows
    // down, so a 2-row picture gives exactly one line. The all-white case gives an empty line
    // because trailing blanks are dropped.
    for (const Case& c : cases) {
        const QStringList lines = TextPicture(c.image, 174);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], c.line);
    }
    // A 174-pixel-wide picture: one pixel a column, two rows a line.
    EXPECT_EQ(TextPicture(Filled(174, 10, white), 174), QStringList(5, QString()));
    // The levels of the seven edge characters (dark above, light below).
    EXPECT_EQ(TextPictureChar(0, 255), QChar(0xFF82));
    EXPECT_EQ(TextPictureChar(16, 255), QChar(0xFF71));
    EXPECT_EQ(TextPictureChar(95, 240), u'\'');  // level 6 above, the last one reached
    EXPECT_EQ(TextPictureChar(64, 255), u'~');
    EXPECT_EQ(TextPictureChar(96, 255), u'x');  // level 7 above: the shade table
}

TEST_F(ImageOps, TextPictureEdgeSizesEnd)
{
    // 1 pixel high: one line.
    EXPECT_EQ(TextPicture(Filled(174, 1, qRgb(0, 0, 0)), 174), QStringList{QString(174, u'M')});
    // A cut stops at n characters; the extra column reads white and is cut away.
    const QStringList wide = TextPicture(Filled(400, 3, qRgb(0, 0, 0)), 174);
    // A cell is 400 / 174 ≈ 2.3 pixels wide and twice that high, so 3 rows still fit in one line.
    ASSERT_FALSE(wide.isEmpty());
    EXPECT_EQ(wide[0].size(), 174);
    // 50 pixels wide: cells under one pixel; the run still ends and every line holds at
    // most n characters.
    double last = 0;
    // Here a cell is 50 / 174 ≈ 0.29 pixels wide, so neighbouring characters share pixel columns.
    // The callback records the last fraction to show that the run reaches 1.0.
    const QStringList narrow = TextPicture(Filled(50, 20, qRgb(0, 0, 0)), 174, [&](double f) {
        last = f;
        return true;
    });
    ASSERT_FALSE(narrow.isEmpty());
    // The last column's first pixel rounds to x = 50, outside: white, stripped.
    EXPECT_EQ(narrow[0], QString(173, u'M'));
    for (const QString& l : narrow)
        EXPECT_LE(l.size(), 174);
    EXPECT_DOUBLE_EQ(last, 1.0);
}

// The text picture computed the plain way, pixel by pixel, to hold the faster one to.
QStringList TextPictureByPixels(const QImage& image, int n)
{
    const int w = image.width(), h = image.height();
    // A cell is w / n pixels wide and twice as high, kept in float. The comparison with
    // TextPicture is exact, so these casts decide which pixels the rounded cell edges take in.
    const float cw = float(double(w) / n), ch = 2 * cw;
    // half is half a cell's area, rounded: the pixel count after which the sums so far count as
    // the upper part. For w = n the cell is 1 × 2 and half is 1, so the first row is the upper
    // part and the second the lower.
    const qint64 half = RoundHalfEven(double(cw) * ch / 2);
    // When cells are under one pixel high, the last row index is scaled up to round((h − 1) / ch)
    // instead of h − 1, and rows past the picture read as white through grey.
    const qint64 yLimit = ch < 1 ? RoundHalfEven((h - 1) / double(ch)) : h - 1;
    auto grey = [&](qint64 x, qint64 y) {
        // Anything right of or below the picture counts as white, level 255.
        return x >= w || y >= h ? 255 : GreyLevel(image.pixel(int(x), int(y)));
    };
    QStringList lines;
    for (qint64 r = 0;; ++r) {
        const qint64 y0 = RoundHalfEven(double(float(r) * ch));
        // The row range is rounded from y0 + ch − 1 and cut at yLimit. It never falls below y0, so
        // every line covers at least one row.
        const qint64 y1 = std::max(std::min(RoundHalfEven(double(float(y0) + ch - 1)), yLimit), y0);
        QString line;
        for (int c = 0; c < n; ++c) {
            const qint64 x0 = RoundHalfEven(double(c) * w / n);
            // x0 comes from c × w / n, and x1 is rounded from x0 + cw − 1, capped at w − 1 and
            // never below x0. Neighbouring cells may therefore overlap or leave gaps.
            const qint64 x1 = std::max(std::min<qint64>(RoundHalfEven(double(float(x0) + cw - 1)), w - 1), x0);
            qint64 count = 0, sum = 0, upperCount = 0, upperSum = 0;
            bool reached = false;
            for (qint64 y = y0; y <= y1; ++y) {
                for (qint64 x = x0; x <= x1; ++x, ++count)
                    sum += grey(x, y);
                // The first time the running count reaches half, checked at the end of a row, the
                // sums so far become the upper part; the later rows form the lower part.
                if (!reached && count >= half) {
                    reached = true;
                    upperCount = count;
                    upperSum = sum;
                }
            }
            const double whole = double(sum) / count;
            // If half was never reached, or no pixels came after it, the whole cell's mean stands
            // in for the missing part.
            line += TextPictureChar(reached ? double(upperSum) / upperCount : whole,
                                    reached && count > upperCount
                                        ? double(sum - upperSum) / (count - upperCount)
                                        : whole);
        }
        // Trailing blanks are dropped, so a white right edge leaves a shorter line.
        while (line.endsWith(u' '))
            line.chop(1);
        lines.append(line);
        // The loop has no end condition of its own: it returns after the line whose rows reach
        // yLimit.
        if (y1 >= yLimit)
            return lines;
    }
}

TEST_F(ImageOps, TextPictureMatchesThePixelByPixelSums)
{
    // Noise makes every cell's sum count; the sizes give cells of under one pixel, about
    // one, and several with overlapping and gapped columns.
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed gives the same noise on every run; only
    // the upper bits are used.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const QSize size : {QSize(50, 20), QSize(174, 7), QSize(300, 97), QSize(1001, 333)}) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(next() & 0xFF, next() & 0xFF, (x * 7 + y * 3) & 0xFF));
        // 124 and 360 are the narrowest and widest widths TextPictureWidth accepts, and 174 is its
        // fallback.
        for (const int n : {124, 174, 360})
            EXPECT_EQ(TextPicture(image, n), TextPictureByPixels(image, n))
                << size.width() << "x" << size.height() << " n=" << n;
    }
}

TEST_F(ImageOps, PicturesReadRowByRowAreThoseLoadedWhole)
{
    quint32 seed = 99;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    QImage noise(413, 250, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(next() & 0xFF, (x + y) & 0xFF, next() & 0xFF));
    // Every 16-bit sample value, to hold the rounding to 8 bits to the loaded picture's.
    QImage deep(256, 256, QImage::Format_RGBX64);
    for (int y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<QRgba64*>(deep.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const quint16 v = quint16(y * 256 + x);
            // Each pixel gets its own 16-bit red, so every value from 0 to 65535 occurs once, with
            // green and blue derived from it.
            row[x] = QRgba64::fromRgba64(v, quint16(65535 - v), quint16(v * 7), 65535);
        }
    }
    ASSERT_TRUE(QImageWriter(Path("plain.jpg"), "jpeg").write(noise));
    QImageWriter progressive(Path("progressive.jpg"), "jpeg");
    // The progressive JPEG holds the row reader to Qt's result for progressive scans as well as
    // baseline ones.
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(noise));
    ASSERT_TRUE(QImageWriter(Path("noise.png"), "png").write(noise));
    ASSERT_TRUE(QImageWriter(Path("deep.png"), "png").write(deep));
    for (const char* name : {"plain.jpg", "progressive.jpg", "noise.png", "deep.png"}) {
        const QString path = Path(QString::fromLatin1(name));
        const QImage whole = LoadShownPicture(path);
        const std::unique_ptr<PictureRows> rows = PictureRows::Open(path);
        ASSERT_TRUE(rows) << name;
        ASSERT_EQ(QSize(rows->Width(), rows->Height()), whole.size()) << name;
        for (int y = 0; y < whole.height(); ++y) {
            const QRgb* row = rows->Row(y);
            ASSERT_TRUE(row) << name << " row " << y;
            // Rows must match the whole load byte for byte, four bytes per pixel.
            ASSERT_EQ(std::memcmp(row, whole.constScanLine(y), size_t(whole.width()) * 4), 0) << name << " row " << y;
        }
        EXPECT_TRUE(rows->Clean());
        EXPECT_EQ(rows->Row(0), nullptr) << "rows long past are not kept";
        // For every file the row reader takes, the row-based text picture must equal the one
        // computed from the whole picture.
        const std::optional<QStringList> text = TextPictureOfFileByRows(path, 174);
        ASSERT_TRUE(text.has_value()) << name;
        EXPECT_EQ(*text, TextPicture(whole, 174)) << name;
    }
    // Grey, transparent, damaged and missing files go the ordinary way.
    ASSERT_TRUE(QImageWriter(Path("grey.jpg"), "jpeg").write(noise.convertToFormat(QImage::Format_Grayscale8)));
    ASSERT_TRUE(QImageWriter(Path("grey.png"), "png").write(noise.convertToFormat(QImage::Format_Grayscale8)));
    ASSERT_TRUE(QImageWriter(Path("alpha.png"), "png").write(noise.convertToFormat(QImage::Format_ARGB32)));
    for (const char* name : {"plain.jpg", "noise.png"}) {
        QFile whole(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(Path(QStringLiteral("cut_") + QString::fromLatin1(name)));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // Only the first half of each file's bytes is written. The QFile objects close at the end
        // of each pass, so the bytes are on disk before the next loop reads them.
        cut.write(whole.read(whole.size() / 2));
    }
    // For each of these, the row path gives no result, leaving the caller to load the picture
    // whole.
    for (const char* name : {"grey.jpg", "grey.png", "alpha.png", "cut_plain.jpg", "cut_noise.png", "missing.jpg"})
        EXPECT_FALSE(TextPictureOfFileByRows(Path(QString::fromLatin1(name)), 174).has_value()) << name;
}

TEST_F(ImageOps, PicturesWithoutAResolutionLoadAsQtLoadsThem)
{
    // Qt's writers record a resolution; files without one (JFIF density unit 0, no PNG
    // pHYs chunk) are decoded row by row, and must come out as Qt's decoder gives them.
    QImage picture(301, 123, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    picture.setDotsPerMeterX(5000);
    picture.setDotsPerMeterY(5000);
    ASSERT_TRUE(QImageWriter(Path("dense.jpg"), "jpeg").write(picture));
    ASSERT_TRUE(QImageWriter(Path("dense.png"), "png").write(picture));
    QByteArray jpeg = ReadAll(Path("dense.jpg"));
    // Bytes 6 to 10 of a JFIF file hold its identifier. Checking them makes sure byte 13, the
    // density unit, is where the next line expects it.
    ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 0;  // density unit: none
    QByteArray png = ReadAll(Path("dense.png"));
    const qsizetype phys = png.indexOf("pHYs");
    ASSERT_GT(phys, 4);
    png.remove(phys - 4, 4 + 4 + 9 + 4);  // length, type, 9 bytes of data, CRC
    // The edited bytes go under new names while dense.* keep their resolution, so files with and
    // without one are both checked.
    for (const auto& [name, bytes] : {std::pair{"plain.jpg", jpeg}, std::pair{"plain.png", png}}) {
        QFile f(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    for (const char* name : {"plain.jpg", "plain.png", "dense.jpg", "dense.png"}) {
        const QString path = Path(QString::fromLatin1(name));
        const QImage qt = LoadPicture(path).convertToFormat(QImage::Format_RGB32);
        const QImage shown = LoadShownPicture(path);
        // Pixels and both resolutions must equal Qt's load, whatever resolution Qt gives a file
        // that records none.
        EXPECT_EQ(shown, qt) << name;
        EXPECT_EQ(shown.dotsPerMeterX(), qt.dotsPerMeterX()) << name;
        EXPECT_EQ(shown.dotsPerMeterY(), qt.dotsPerMeterY()) << name;
    }
}

namespace {

// A PNG made byte by byte, to reach every filter type and the damage Qt's writer never makes.
struct PngRecipe {
    // The defaults make a 9 × 6, 8-bit RGB picture (colour type 2), not interlaced, with every row
    // unfiltered.
    int width = 9, height = 6, depth = 8, colourType = 2, interlace = 0;
    std::vector<int> filters = {0};  // the rows' filter types in turn
    // The zlib stream is split into this many IDAT chunks of nearly equal size.
    int idatChunks = 1;
    QByteArray before;       // chunks between IHDR and the pixels
    QByteArray after;        // chunks between the pixels and IEND
    QByteArray inStream;     // bytes after the zlib stream, inside the last IDAT
    QByteArray afterEnd;     // bytes after IEND
    // Gives every IDAT chunk a wrong CRC.
    bool badPixelCrc = false;
    double keep = 1.0;       // the share of the file kept
};

// The CRC-32 that PNG chunks carry, computed bit by bit with the reflected polynomial 0xEDB88320,
// starting from all ones and inverted at the end.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}

// PNG stores lengths and sizes most significant byte first.
QByteArray BigEndian(quint32 v)
{
    return Bytes({int(v >> 24), int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}

QByteArray Chunk(const char* type, const QByteArray& data, bool badCrc = false)
{
    const QByteArray body = QByteArray(type) + data;
    // A chunk is its data length, then type and data, then the CRC of type and data. badCrc flips
    // the lowest CRC bit and leaves the chunk otherwise intact.
    return BigEndian(quint32(data.size())) + body + BigEndian(Crc32(body) ^ (badCrc ? 1u : 0u));
}

QByteArray MakePng(const PngRecipe& s)
{
    // Samples per pixel by colour type: 2 is RGB, 6 RGBA, 4 grey with alpha, and anything else one
    // sample. bpp is bytes per pixel, 6 for 16-bit RGB.
    const int channels = s.colourType == 2 ? 3 : s.colourType == 6 ? 4 : s.colourType == 4 ? 2 : 1;
    const int bpp = channels * s.depth / 8, rowBytes = s.width * bpp;
    quint32 seed = 7;
    QByteArray raw, prev(rowBytes, '\0');
    for (int y = 0; y < s.height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (char& c : row)
            c = char((seed = seed * 1103515245u + 12345u) >> 23);
        // Filter types repeat down the rows: {1, 4} gives sub, Paeth, sub, Paeth and so on.
        const int type = s.filters[size_t(y) % s.filters.size()];
        raw += char(type);
        for (int i = 0; i < rowBytes; ++i) {
            // As PNG's filters define them, a is the byte one pixel to the left, b the byte above
            // and c the byte above-left, each 0 outside the picture.
            const int a = i >= bpp ? uchar(row[i - bpp]) : 0, b = uchar(prev[i]), c = i >= bpp ? uchar(prev[i - bpp]) : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            // Predictions for filter types 0 to 4 (none, sub, up, average, Paeth). Any type from 5
            // up predicts 0, yet its number is written as given, which is what the unknown-filter
            // case relies on.
            const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c, 0};
            // The stored byte is the real one minus the prediction, wrapping modulo 256 through
            // char.
            raw += char(uchar(row[i]) - predicted[std::min(type, 5)]);
        }
        prev = row;
    }
    const QByteArray stream = qCompress(raw).mid(4) + s.inStream;  // qCompress puts the size first
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += Chunk("IHDR", BigEndian(quint32(s.width)) + BigEndian(quint32(s.height)) +
                             Bytes({s.depth, s.colourType, 0, 0, s.interlace}));
    png += s.before;
    // part is the stream size divided by the chunk count, rounded up, so a 100-byte stream in 3
    // chunks is cut into 34, 34 and 32 bytes.
    const qsizetype part = (stream.size() + s.idatChunks - 1) / s.idatChunks;
    for (qsizetype at = 0; at < stream.size(); at += part)
        png += Chunk("IDAT", stream.mid(at, part), s.badPixelCrc);
    png += s.after + Chunk("IEND", {}) + s.afterEnd;
    // keep cuts the finished file, so a share below 1 can end inside any chunk.
    return png.left(qsizetype(png.size() * s.keep));
}

}  // namespace

TEST_F(ImageOps, PngsInflatedWholeAreThoseQtLoads)
{
    // A pHYs chunk with the same count in both directions; its last byte, 1, gives the metre as
    // the unit.
    const QByteArray phys = Chunk("pHYs", BigEndian(2835) + BigEndian(2835) + QByteArray(1, 1));
    const QByteArray text = Chunk("tEXt", QByteArray("date:create\0" "2026", 16));
    struct Case {
        const char* name;
        std::function<void(PngRecipe&)> change;  // from the plain 9 × 6 RGB picture
        // Whether the inflating reader must deliver every row; false means it must refuse the file
        // or fail on some row.
        bool taken;
    };
    const Case cases[] = {
        {"no filter", [&](PngRecipe& s) { s.filters = {0}; }, true},
        {"sub", [&](PngRecipe& s) { s.filters = {1}; }, true},
        {"up", [&](PngRecipe& s) { s.filters = {2}; }, true},
        {"average", [&](PngRecipe& s) { s.filters = {3}; }, true},
        {"paeth", [&](PngRecipe& s) { s.filters = {4}; }, true},
        {"every filter", [&](PngRecipe& s) { s.height = 11; s.filters = {0, 1, 2, 3, 4}; }, true},
        {"16 bits, every filter", [&](PngRecipe& s) { s.height = 11; s.depth = 16; s.filters = {4, 3, 2, 1, 0}; }, true},
        {"one pixel", [&](PngRecipe& s) { s.width = 1; s.height = 1; s.filters = {4}; }, true},
        {"pixels in three IDATs", [&](PngRecipe& s) { s.filters = {1, 4}; s.idatChunks = 3; }, true},
        {"resolution", [&](PngRecipe& s) { s.before = phys; }, true},
        {"text after the pixels", [&](PngRecipe& s) { s.after = text + text; }, true},
        {"grey", [&](PngRecipe& s) { s.colourType = 0; }, false},
        {"grey and alpha, 16 bits", [&](PngRecipe& s) { s.depth = 16; s.colourType = 4; }, false},
        {"RGBA", [&](PngRecipe& s) { s.colourType = 6; }, false},
        {"transparent colour", [&](PngRecipe& s) { s.before = Chunk("tRNS", QByteArray(6, '\0')); }, false},
        {"interlaced", [&](PngRecipe& s) { s.interlace = 1; }, false},
        {"damaged pixel chunk", [&](PngRecipe& s) { s.badPixelCrc = true; }, false},
        {"damaged gamma chunk", [&](PngRecipe& s) { s.before = Chunk("gAMA", BigEndian(45455), true); }, false},
        {"truncated", [&](PngRecipe& s) { s.keep = 0.6; }, false},
        {"rubbish after the stream", [&](PngRecipe& s) { s.inStream = "xy"; }, false},
        {"time after the pixels", [&](PngRecipe& s) { s.after = Chunk("tIME", QByteArray(7, '\1')); }, false},
        {"bytes after the end", [&](PngRecipe& s) { s.afterEnd = "x"; }, false},
        {"unknown filter", [&](PngRecipe& s) { s.filters = {0, 5}; }, false},
    };
    for (const Case& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each case starts from a fresh default recipe and changes only what its lambda sets.
            PngRecipe recipe;
            c.change(recipe);
            f.write(MakePng(recipe));
        }
        // The block above has already closed the file, so the reader sees all of its bytes.
        std::unique_ptr<PictureRows> rows = PictureRows::OpenInflatedPng(path);
        if (!c.taken) {
            // Refused at once, or a row that cannot be given.
            bool failed = !rows;
            // A refused file may also open and then fail at a later row, so rows are tried until
            // one gives null.
            for (int y = 0; rows && y < rows->Height() && !failed; ++y)
                failed = rows->Row(y) == nullptr;
            EXPECT_TRUE(failed) << c.name;
            continue;
        }
#ifdef KOLBRAN_HAVE_LIBDEFLATE
        // Built with libdeflate, every accepted file must match Qt's own decoding row for row. The
        // cases show that tEXt chunks after the pixels are accepted while a tIME chunk is not.
        const QImage qt = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(qt.isNull()) << c.name;
        ASSERT_TRUE(rows) << c.name;
        ASSERT_EQ(QSize(rows->Width(), rows->Height()), qt.size()) << c.name;
        for (int y = 0; y < qt.height(); ++y) {
            const QRgb* row = rows->Row(y);
            ASSERT_TRUE(row) << c.name << " row " << y;
            EXPECT_EQ(std::memcmp(row, qt.constScanLine(y), size_t(qt.width()) * 4), 0) << c.name << " row " << y;
        }
        EXPECT_TRUE(rows->Clean()) << c.name;
        // Only the case carrying pHYs may report a resolution.
        EXPECT_EQ(rows->HasResolution(), QByteArray(c.name) == "resolution") << c.name;
#else
        // Without libdeflate, the reader takes no file at all, not even a valid one.
        EXPECT_FALSE(rows) << c.name;
#endif
    }
}

TEST_F(ImageOps, TextPictureWidthFromTheInputBox)
{
    // Widths from 124 to 360 are taken as typed, with surrounding spaces ignored. Anything else
    // (empty, not a number, negative or out of range) falls back to 174.
    const std::pair<const char*, int> cases[] = {{"123", 174}, {"124", 124}, {"360", 360}, {"361", 174},
                                                 {"", 174},    {"abc", 174}, {" 200 ", 200}, {"-5", 174}};
    for (const auto& [text, n] : cases)
        EXPECT_EQ(TextPictureWidth(QString::fromLatin1(text)), n) << text;
}

TEST_F(ImageOps, TextPictureFileIsShiftJisWithCrLf)
{
    WriteTextPicture({QStringLiteral(u"ﾂ*"), QString()}, Path("t.txt"));
    // The half-width kana is one byte in Shift JIS, and every line, the empty last one too, ends
    // in CRLF.
    EXPECT_EQ(ReadAll(Path("t.txt")), QByteArray("\xC2*\r\n\r\n"));
}

TEST_F(ImageOps, BitmapBytesAreThoseOfQtsWriter)
{
    // Every row padding (widths 1..5), one and several rows, and a picture's own resolution.
    for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(4, 1), QSize(5, 4), QSize(70, 45)}) {
        // Widths 1 to 5 cover every remainder of the row length modulo 4, the size BMP rows are
        // padded to.
        QImage image = Numbered(size.width(), size.height());
        // Different resolutions across and down would show if the two axes were swapped in the
        // header.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(3000);
        SaveBitmap(image, Path("ours.bmp"));
        ASSERT_TRUE(image.save(Path("qt.bmp"), "BMP"));
        EXPECT_EQ(ReadAll(Path("ours.bmp")), ReadAll(Path("qt.bmp"))) << size.width() << "x" << size.height();
    }
    // Other formats still go through Qt's writer.
    const QImage indexed = Numbered(3, 2).convertToFormat(QImage::Format_Indexed8);
    // An indexed picture must still come out exactly as Qt writes it.
    SaveBitmap(indexed, Path("ours8.bmp"));
    ASSERT_TRUE(indexed.save(Path("qt8.bmp"), "BMP"));
    EXPECT_EQ(ReadAll(Path("ours8.bmp")), ReadAll(Path("qt8.bmp")));
    // A missing directory throws.
    EXPECT_THROW(SaveBitmap(Numbered(2, 2), Path("missing/x.bmp")), RuntimeError);
}

TEST_F(ImageOps, PaperSizesAndPrintRectangles)
{
    const QSizeF printable(200, 287);
    // Choice 0 is 148 × 100, turned upright for portrait, and choice 5 is the printable area
    // whatever the orientation. Choice 6 uses the custom size, kept within 74 to 420 mm per side
    // (500 × 10 becomes 420 × 74), and swapped for portrait.
    struct Paper {
        int choice;
        bool portrait;
        QSizeF custom;
        QSizeF size;
    } papers[] = {
        {0, false, {}, {148, 100}},           {0, true, {}, {100, 148}},
        {3, true, {}, {148, 210}},            {3, false, {}, {210, 148}},
        {5, true, {}, {200, 287}},            {5, false, {}, {200, 287}},
        {6, false, {500, 10}, {420, 74}},     {6, true, {500, 10}, {74, 420}},
        {6, false, {200, 100}, {200, 100}},
    };
    for (const Paper& p : papers)
        EXPECT_EQ(PaperSizeFor(p.choice, printable, p.portrait, p.custom), p.size) << p.choice << p.portrait;

    // Fit 0 fills the paper's width and fit 1 its height, and the picture is centred on the other
    // axis. In the first case, 148 × 200 / 300 = 98.67 rounds to 99 high, and (210 − 99) / 2 =
    // 55.5. In the second, 210 × 300 / 200 = 315 wide, and (148 − 315) / 2 = −83.5.
    struct Rect {
        QSizeF paper;
        int fit;
        QSize picture;
        QRectF rect;
    } rects[] = {
        {{148, 210}, 0, {300, 200}, {0, 55.5, 148, 99}},     // 148 × 200 / 300 = 98.67 → 99
        {{148, 210}, 1, {300, 200}, {-83.5, 0, 315, 210}},   // wider than the paper: negative offset
        {{100, 148}, 0, {100, 400}, {0, -126, 100, 400}},  // taller than the paper
        {{200, 287}, 1, {200, 287}, {0, 0, 200, 287}},
    };
    for (const Rect& r : rects)
        EXPECT_EQ(PrintRectangle(r.paper, r.fit, r.picture), r.rect) << r.fit;
}

TEST_F(ImageOps, PrintQuestionText)
{
    EXPECT_EQ(PrintQuestion(QStringLiteral(u"Ａ５"), 0, QSizeF(148, 210)),
              QStringLiteral(u"印刷します！\r\n( Ａ５：横 )\r\n( 幅： 148 ㎜　　高さ： 210 ㎜ )\r\n用紙の横幅に合わせます。"));
    // Fit mode 1 ends the question with the fit-to-height sentence instead of fit-to-width; the
    // lines are joined with CRLF.
    EXPECT_TRUE(PrintQuestion(QStringLiteral(u"任意"), 1, QSizeF(420, 74)).endsWith(QStringLiteral(u"用紙の縦幅に合わせます。")));
}

TEST_F(ImageOps, StoredPrintSettingsOutOfRangeReadAsZero)
{
    // Paper sizes below 0 read as 0, and those above 6 as 6. Orientation values other than 1 give
    // fit 0. A zero custom size becomes 105 × 74, and an oversized one is kept within 74 to 420
    // per side.
    struct Case {
        int16_t size, orientation, w, h;
        int choice, fit;
        QSizeF custom;
    } cases[] = {
        {-3, 5, 0, 0, 0, 0, {105, 74}},
        {9, 1, 500, 10, 6, 1, {420, 74}},
        {6, -1, 200, 150, 6, 0, {200, 150}},
        {3, 1, 0, 0, 3, 1, {105, 74}},
        {6, 0, 74, 420, 6, 0, {74, 420}},  // left exchanged for a portrait printer
    };
    for (const Case& c : cases) {
        ViewerSettings s;
        s.ImagePrintSize = c.size;
        s.ImagePrintOrientation = c.orientation;
        s.ImagePrintWidth = c.w;
        s.ImagePrintHeight = c.h;
        // Each case starts from default settings and sets only the four stored print fields.
        const ImagePrintSetup setup = ImagePrintSetupFromSettings(s);
        EXPECT_EQ(setup.paperChoice, c.choice);
        EXPECT_EQ(setup.fitMode, c.fit);
        EXPECT_EQ(setup.customSize, c.custom);
    }
}

TEST_F(ImageOps, LoadsEveryFormatFlattenedAndRefusesWhatIsNotAPicture)
{
    // A transparent top-left pixel checks that every format comes out without alpha.
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 255, 255));
    source.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent
    for (const char* format : {"png", "bmp", "jpg", "tiff", "webp"}) {
        const QString path = Path(QStringLiteral("p.") + QLatin1String(format));
        QImageWriter writer(path, format);
        if (QByteArray(format) == "webp")
            writer.setQuality(100);
        ASSERT_TRUE(writer.write(source)) << format << writer.errorString().toStdString();
        const QImage loaded = LoadShownPicture(path);
        EXPECT_EQ(loaded.size(), QSize(4, 3)) << format;
        EXPECT_FALSE(loaded.hasAlphaChannel()) << format;
    }
    EXPECT_EQ(LoadShownPicture(Path("p.png")).pixel(0, 0), qRgb(255, 255, 255));  // over white
    // Qt reads GIF but does not write it: a 2 × 1 GIF89a, black and white.
    QFile gif(Path("p.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(QByteArray::fromHex("47494638396102000100f00100000000ffffff2c0000000002000100000202440a003b"));
    gif.close();
    const QImage g = LoadShownPicture(Path("p.gif"));
    EXPECT_EQ(g.size(), QSize(2, 1));
    EXPECT_EQ(g.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(g.pixel(1, 0), qRgb(255, 255, 255));

    // Returns the error number the load throws, or 0 when the file loads.
    auto error = [&](const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            LoadShownPicture(Path(name));
        } catch (const RuntimeError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(error("text.jpg", "not a picture at all"), 481);
    // An empty file is refused with the same number as text that is no picture.
    EXPECT_EQ(error("empty.png", ""), 481);
    // A PNG header claiming 100000 × 100000 pixels (40 GB decoded): out of memory.
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000186A0000186A0080200000027309C9F"
                                                "0000000B49444154789C6360800100000A00017F80745E");
    EXPECT_EQ(error("huge.png", png), Err::OutOfMemory);
    // A file that does not exist also throws.
    EXPECT_THROW(LoadShownPicture(Path("none.png")), RuntimeError);

    // A JPEG cut short: shown as far as it goes or refused, never a crash.
    QImageWriter(Path("full.jpg"), "jpg").write(Filled(64, 64, qRgb(1, 2, 3)));
    const QByteArray jpeg = ReadAll(Path("full.jpg"));
    const int cut = error("cut.jpg", jpeg.left(jpeg.size() / 2));
    // Both outcomes pass: a partial picture (0), or the same number the text file gave.
    EXPECT_TRUE(cut == 0 || cut == 481) << cut;
}

TEST_F(ImageOps, BitmapTargetRefusesTheSourceByAnyNameAndAsksBeforeReplacing)
{
    // The scripted prompter records each message and answers from its queue, so the test scripts
    // the user's replies.
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    QImageWriter(Path("src.png"), "png").write(Filled(2, 2, qRgb(9, 9, 9)));
    const QString sameByOtherText = dir.path() + QStringLiteral("/./sub/../src.png");
    // The other path to src.png goes through sub and back out, so sub is created before the check
    // to make that path resolvable on disk.
    QDir().mkpath(Path("sub"));
    EXPECT_FALSE(ConfirmBitmapTarget(state, Path("src.png"), sameByOtherText));
    EXPECT_EQ(prompter.Messages().value(0), QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"));
    EXPECT_EQ(prompter.prompts.value(0).icon, MsgIcon::Critical);

    // An empty old.bmp, so the next check finds an existing file to ask about.
    QFile(Path("old.bmp")).open(QIODevice::WriteOnly);
    // Answers are queued before each call that will ask; No keeps the file and makes the check
    // return false.
    prompter.answers.enqueue(MsgAnswer::No);
    EXPECT_FALSE(ConfirmBitmapTarget(state, Path("src.png"), Path("old.bmp")));
    EXPECT_EQ(prompter.Messages().value(1),
              QStringLiteral(u"「") + Path("old.bmp") + QStringLiteral(u"」ﾌｧｲﾙは既に存在します。\r\n上書きしますか？"));
    prompter.answers.enqueue(MsgAnswer::Yes);
    EXPECT_TRUE(ConfirmBitmapTarget(state, Path("src.png"), Path("old.bmp")));
    // A target that does not exist is taken without asking, so no answer is queued for it.
    EXPECT_TRUE(ConfirmBitmapTarget(state, Path("src.png"), Path("new.bmp")));

    SaveBitmap(Filled(3, 2, qRgb(10, 20, 30)), Path("new.bmp"));
    const QImage back(Path("new.bmp"));
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(2, 1), qRgb(10, 20, 30));
    // The saved file starts with the BMP signature.
    EXPECT_TRUE(ReadAll(Path("new.bmp")).startsWith("BM"));
    EXPECT_THROW(SaveBitmap(Filled(1, 1, 0), Path("missing/x.bmp")), RuntimeError);
}

TEST_F(ImageOps, PdfPrintPlacesThePictureInMillimetres)
{
    PdfPageOptions options;  // A4 portrait, 5 mm
    {
        PdfJob job(Path("p.pdf"), PdfChoiceOf(options, 300));
        // A4 less 5 mm on each side leaves 200 × 287 mm printable.
        EXPECT_NEAR(PrintableSizeMm(job.Device()).width(), 200, 0.01);
        EXPECT_NEAR(PrintableSizeMm(job.Device()).height(), 287, 0.01);
        // Paper choice 3 upright is 148 × 210, so the 300 × 200 picture lands on the same
        // rectangle as in PaperSizesAndPrintRectangles.
        const QSizeF paper = PaperSizeFor(3, PrintableSizeMm(job.Device()), true);
        const QRectF rect = PrintRectangle(paper, 0, QSize(300, 200));
        EXPECT_EQ(rect, QRectF(0, 55.5, 148, 99));
        PaintPictureMm(job.Painter(), job.Device(), Filled(300, 200, qRgb(0, 0, 0)), rect);
        // Only Commit keeps the file; the end of the block then closes the job.
        job.Commit();
    }
    EXPECT_TRUE(ReadAll(Path("p.pdf")).startsWith("%PDF"));
    // Not committed: no file.
    {
        PdfJob job(Path("q.pdf"), PdfChoiceOf(options));
        PaintPictureMm(job.Painter(), job.Device(), Filled(3, 3, 0), QRectF(0, 0, 10, 10));
    }
    EXPECT_FALSE(QFile::exists(Path("q.pdf")));
}

TEST_F(ImageOps, PaperSizeListNamesThePostcardAs148By100)
{
    // The list text uses full-width characters and CRLF line ends, grouped by paper series. The
    // postcard is table entry 0, the same 148 × 100 that paper choice 0 gives.
    const QString text = PaperSizeListText();
    EXPECT_TRUE(text.startsWith(QStringLiteral(u"< Ａ判 >\r\nＡ３：４２０ｘ２９７")));
    EXPECT_TRUE(text.contains(QStringLiteral(u"Ａ６：１４８ｘ１０５\r\n\r\n< Ｂ判 >")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(u"Ｅ判：１１７ｘ　８３")));
    EXPECT_EQ(PaperTableSize(0), QSizeF(148, 100));
}

}  // namespace
