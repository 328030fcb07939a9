/*
 * Checks the image window's helpers without opening a window: where the pointer falls in the
 * picture, how a colour is written in each notation, the status texts, zoom choices and scaled
 * sizes, scroll bar ranges, key repeat, and picture loading with its failures, EXIF turns and
 * truncated JPEGs. Each test calls the free functions or small types directly and compares them
 * with fixed values. The loading tests write their files into a QTemporaryDir, which is removed
 * when the test ends.
 */
#include "images/ImageBrowser.h"
#include "images/ImageOps.h"
#include "images/PictureRows.h"

#include "core/RuntimeError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kolbran;

TEST(ImageBrowser, PixelUnderPointer)
{
    // Positions count from one. The expected values follow 15 units per screen pixel, divided by
    // the zoom, floored, plus one: 45 at zoom 2 is 3 / 2 = 1.5, so column 2, and 15 at zoom 0.7 is
    // 1 / 0.7 ≈ 1.43, also column 2.
    struct Case {
        float zoom;
        double x, y;
        int column, row;
    } cases[] = {
        {2.0f, 45, 0, 2, 1},   // three screen pixels into a picture shown twice its size
        {2.0f, 29, 30, 1, 2},
        {1.0f, 0, 0, 1, 1},    {1.0f, 15, 150, 2, 11},
        {0.5f, 15, 0, 3, 1},   // each screen pixel covers two picture pixels
        {0.7f, 15, 0, 2, 1},   {4.0f, 59, 60, 1, 2},
        {1.0f, -40, -40, 1, 1},  // never below the first pixel
    };
    for (const Case& c : cases) {
        const PixelPosition p = PixelUnderPointer(c.zoom, c.x, c.y);
        EXPECT_EQ(p.column, c.column) << c.zoom << " " << c.x;
        EXPECT_EQ(p.row, c.row) << c.zoom << " " << c.y;
    }
    // Positions are one-based here too, so column 4 of a 4-wide picture is inside, while column 5,
    // or row 4 of a 3-high picture, is past it.
    EXPECT_TRUE(InsidePicture({4, 3}, QSize(4, 3)));
    EXPECT_FALSE(InsidePicture({5, 3}, QSize(4, 3)));
    EXPECT_FALSE(InsidePicture({1, 4}, QSize(4, 3)));
}

TEST(ImageBrowser, ColourInFourNotations)
{
    // 0xFF8000 in decimal is 255 × 65536 + 128 × 256 = 16744448; the hex forms keep two digits per
    // channel, as the 0A0B0C case shows.
    struct Case {
        uint32_t rgb;
        const char* decimal;
        const char* hex;
        const char* triple;
        const char* hexTriple;
    } cases[] = {
        {0xFF8000, "16744448", "FF8000", "255:128:0", "FF:80:00"},
        {0x000000, "0", "000000", "0:0:0", "00:00:00"},
        {0x0A0B0C, "658188", "0A0B0C", "10:11:12", "0A:0B:0C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourCode(c.rgb, ColourNotation::Decimal), QString::fromLatin1(c.decimal));
        EXPECT_EQ(ColourCode(c.rgb, ColourNotation::Hex), QString::fromLatin1(c.hex));
        EXPECT_EQ(ColourCode(c.rgb, ColourNotation::DecimalTriple), QString::fromLatin1(c.triple));
        EXPECT_EQ(ColourCode(c.rgb, ColourNotation::HexTriple), QString::fromLatin1(c.hexTriple));
    }
    // ColourOf drops the alpha, so a pixel with alpha 10 still gives 0xFF8000.
    EXPECT_EQ(ColourOf(qRgba(255, 128, 0, 10)), 0xFF8000u);
    ColourNotation n;
    // NotationOfKey fills n and returns true only for a key that picks a notation; F8 picks none.
    EXPECT_TRUE(NotationOfKey(Qt::Key_F6, n));
    EXPECT_EQ(n, ColourNotation::DecimalTriple);
    EXPECT_FALSE(NotationOfKey(Qt::Key_F8, n));
}

TEST(ImageBrowser, ReadoutAndSizeTexts)
{
    EXPECT_EQ(PixelReadoutText({3, 12}, 0xFF8000), QStringLiteral(" 3 x 12  RGB:FF8000"));
    EXPECT_EQ(PictureSizeText(QSize(640, 480)), QStringLiteral(" 640 x 480"));
}

TEST(ImageBrowser, ZoomEntriesAndSizes)
{
    EXPECT_EQ(ZoomEntries(), (QStringList{QStringLiteral(u"非表示"), "0.5", "0.7", "1.0", "2.0", "3.0", "4.0"}));
    EXPECT_EQ(ZoomFactorOf(kNoPreview), 0.0f);
    EXPECT_EQ(ZoomFactorOf(QStringLiteral("0.7")), 0.7f);
    EXPECT_EQ(ZoomedSize(QSize(10, 5), 0.5f), QSize(5, 2));  // 2.5 rounds to even
    EXPECT_EQ(ZoomedSize(QSize(10, 7), 0.5f), QSize(5, 4));  // 3.5 too
    EXPECT_EQ(ZoomedSize(QSize(10, 5), 3.0f), QSize(30, 15));
    // A stored index is clamped into 0 .. count − 1: 9 of 6 types gives 5, and −1 gives 0.
    EXPECT_EQ(LimitTypeIndex(9, 6), 5);
    EXPECT_EQ(LimitTypeIndex(-1, 6), 0);
    EXPECT_EQ(FilePanelTypes().last(), QStringLiteral("*.*"));
    EXPECT_EQ(ImagePanelTypes().first(), QStringLiteral("*.bmp"));
}

TEST(ImageBrowser, ScrollBarsOnlyForLargerPictures)
{
    const QSize view(360, 300);
    const ScrollLayout small = ComputeScrollLayout(QSize(360, 300), view);
    EXPECT_FALSE(small.horizontal.visible);
    EXPECT_FALSE(small.vertical.visible);
    const ScrollLayout wide = ComputeScrollLayout(QSize(1000, 200), view);
    EXPECT_TRUE(wide.horizontal.visible);
    // The maximum is the part that does not fit: 1000 − 360 = 640. The 200-high picture fits in
    // 300, so its vertical maximum stays 0.
    EXPECT_EQ(wide.horizontal.maximum, 640);
    EXPECT_FALSE(wide.vertical.visible);
    EXPECT_EQ(wide.vertical.maximum, 0);
}

TEST(ImageBrowser, KeyActsOncePerPress)
{
    KeyLatch latch;
    EXPECT_TRUE(latch.Press(Qt::Key_F5));
    EXPECT_FALSE(latch.Press(Qt::Key_F5));  // still held
    EXPECT_TRUE(latch.Press(Qt::Key_F4));   // another key is its own
    latch.Release(Qt::Key_F5);
    EXPECT_TRUE(latch.Press(Qt::Key_F5));
}

TEST(ImageBrowser, LoadPictureReportsWhyItFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixel(2, 1, qRgb(255, 128, 0));
    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    const QImage loaded = LoadPicture(bmp);
    EXPECT_EQ(loaded.size(), QSize(3, 2));
    EXPECT_EQ(ColourOf(loaded.pixel(2, 1)), 0xFF8000u);

    const QString text = dir.filePath(QStringLiteral("not.bmp"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    f.close();
    // A thrown RuntimeError becomes its number and a successful load becomes 0, so one comparison
    // covers both outcomes.
    const auto numberOf = [](const QString& path) {
        try {
            LoadPicture(path);
        } catch (const RuntimeError& e) {
            return e.Number();
        }
        return 0;
    };
    // Bytes that are no picture and a file that does not exist give different numbers.
    EXPECT_EQ(numberOf(text), 481);
    EXPECT_EQ(numberOf(dir.filePath(QStringLiteral("missing.bmp"))), 53);
}

// A phone photo stored sideways with EXIF orientation 6 comes up upright wherever it is
// shown; the image window's fast row reader turns it the same way as Qt's reader.
TEST(ImageBrowser, PhotosComeUprightByTheirExifOrientation)
{
    // KOLBRAN_SOURCE_DIR comes from the build and points at the source tree that holds the sample
    // photo.
    const QString rotated = QStringLiteral(KOLBRAN_SOURCE_DIR "/tests/generators/data/rotated.jpg");
    ASSERT_TRUE(QFile::exists(rotated));
    // 20 × 40 is the size after turning, so the plain loader applies the orientation too.
    EXPECT_EQ(LoadPicture(rotated).size(), QSize(20, 40));
    const QImage shown = LoadShownPicture(rotated);
    EXPECT_EQ(shown.size(), QSize(20, 40));
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    EXPECT_EQ(shown, LoadPicture(rotated).convertToFormat(QImage::Format_RGB32));
    // The row reader (the headless tool's, the text picture's) leaves it to the whole load.
    EXPECT_EQ(PictureRows::Open(rotated), nullptr);
}

// A JPEG cut short loads what it has and says so; an intact one does not.
TEST(ImageBrowser, TruncatedPictureIsTakenAsPartlyLoaded)
{
    QTemporaryDir dir;
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
    const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
    ASSERT_TRUE(picture.save(whole, "JPEG", 90));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Keeping 6/10 of the bytes leaves the header, so both loaders still report 64 × 64 and flag
    // the picture as partly read.
    out.write(bytes.left(bytes.size() * 6 / 10));
    out.close();
    for (const auto& [path, expected] : {std::pair{whole, false}, std::pair{cut, true}}) {
        // partial starts at the opposite of the expected value, so the test proves that each call
        // writes the flag rather than leaving it as it was.
        bool partial = !expected;
        EXPECT_EQ(LoadPicture(path, &partial).size(), QSize(64, 64)) << path.toStdString();
        EXPECT_EQ(partial, expected) << path.toStdString();
        partial = !expected;
        EXPECT_EQ(LoadShownPicture(path, &partial).size(), QSize(64, 64)) << path.toStdString();
        EXPECT_EQ(partial, expected) << path.toStdString();
    }
    EXPECT_EQ(PartialPictureMessage(cut),
              QStringLiteral(u"「cut.jpg」は壊れているため、画像の一部だけを読み込みました。"));
}
