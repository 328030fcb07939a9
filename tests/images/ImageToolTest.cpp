/*
 * Exercises the image commands through the ToolFolderTest fixture, whose Run executes a named
 * command in-process on files in a per-test folder and returns its exit status. Pictures are
 * written with Qt. The commands then turn, grey, analyse, print and list them. The tests check
 * output pixels, file bytes, standard output and exit codes: 0 on success, 1 for refused or
 * unreadable input, 2 for bad arguments. Two tests also start the separately built tool executable
 * and require its output to match the in-process output byte for byte.
 */
#include "common/ToolTestFixture.h"

#include "core/AppState.h"
#include "core/ToolRegistry.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Gives the fixture both the single-image and the image-list command sets, so any test can run
// either family.
void RegisterBoth(ToolRegistry& r)
{
    RegisterImagesToolCommands(r);
    RegisterImageListToolCommands(r);
}

class ImageTool : public test::ToolFolderTest {
protected:
    ImageTool() : ToolFolderTest(RegisterBoth, QStringLiteral("imgtool")) {}
    // Runs once before the suite; argc and argv are static because Qt requires them to outlive the
    // application object, and the instance check avoids creating a second application.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    // ASSERT_TRUE only ends this helper on failure, so the calling test carries on with the file
    // missing.
    void Picture(const QString& name, const QImage& image, const char* format = "png")
    {
        ASSERT_TRUE(QImageWriter(Path(name), format).write(image));
    }
    // Like Run, but whatever the command prints to standard output is kept in out for the tests
    // that check reported positions or listings.
    int RunOut(const QString& name, const QStringList& args)
    {
        testing::internal::CaptureStdout();
        const int rc = Run(name, args);
        out = QString::fromStdString(testing::internal::GetCapturedStdout());
        return rc;
    }
    QString out;
};

// i % 3 is the column and i / 3 the row, so the top row holds the three dark colours and the
// bottom row is red, green, blue from left to right.
QImage ThreeByTwo()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(10, 20, 31), qRgb(0, 0, 1), qRgb(0, 0, 2), qRgb(255, 0, 0), qRgb(0, 255, 0),
                            qRgb(0, 0, 255)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

TEST_F(ImageTool, ImageTurnsAndGreysInOrderThenSavesABitmap)
{
    Picture("a.png", ThreeByTwo());
    EXPECT_EQ(Run("image", {Path("a.png"), "--right", "--grey", "-o", Path("out.bmp")}), 0);
    const QImage out(Path("out.bmp"));
    // Turning right maps source (x, y) to (1 − y, x) in the 2 × 3 result, so the source's top row
    // becomes the output's right column.
    ASSERT_EQ(out.size(), QSize(2, 3));
    EXPECT_EQ(out.pixel(1, 0), qRgb(20, 20, 20));  // (0, 0) turned right
    // Source (1, 0), colour (0, 0, 1), lands here and greys to 0, while source (2, 0), colour (0,
    // 0, 2), lands at (1, 2) and greys to 1.
    EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(1, 2), qRgb(1, 1, 1));
    EXPECT_TRUE(Read("out.bmp").startsWith("BM"));

    // No operation: the picture as shown, not an empty one.
    EXPECT_EQ(Run("image", {Path("a.png"), "-o", Path("same.bmp")}), 0);
    // Pixel (2, 1) is still the source's blue, in place, so neither a turn nor greying was
    // applied.
    EXPECT_EQ(QImage(Path("same.bmp")).pixel(2, 1), qRgb(0, 0, 255));
    // An existing output only with --force; the source never.
    EXPECT_EQ(Run("image", {Path("a.png"), "--left", "-o", Path("same.bmp")}), 1);
    EXPECT_EQ(QImage(Path("same.bmp")).size(), QSize(3, 2));
    EXPECT_EQ(Run("image", {Path("a.png"), "--left", "-o", Path("same.bmp"), "--force"}), 0);
    EXPECT_EQ(QImage(Path("same.bmp")).size(), QSize(2, 3));
    const QByteArray before = Read("a.png");
    // The refusal holds when -o names the source through another spelling, here with "/./", even
    // with --force, and the source bytes stay identical.
    EXPECT_EQ(Run("image", {Path("a.png"), "-o", dir.path() + "/./a.png", "--force"}), 1);
    EXPECT_EQ(Read("a.png"), before);
    // Not a picture.
    Write("t.jpg", "text");
    // A .jpg name alone does not make a picture: reading fails with status 1 and no output file is
    // created.
    EXPECT_EQ(Run("image", {Path("t.jpg"), "-o", Path("t.bmp")}), 1);
    EXPECT_FALSE(QFile::exists(Path("t.bmp")));
    EXPECT_EQ(Run("image", {Path("a.png"), "--spin"}), 2);
}

TEST_F(ImageTool, TheRealToolWritesTheSameBitmapAsTheWindowedProgram)
{
    // kolbran-tool turns pictures without the GUI platform; the bitmap, resolution fields
    // included, must be the one the program writes with it.
    Picture("a.png", ThreeByTwo());
    EXPECT_EQ(Run("image", {Path("a.png"), "--right", "-o", Path("inside.bmp")}), 0);
    QProcess tool;
    // KOLBRAN_TOOL expands to the executable's path as a string literal; the arguments match the
    // in-process run except for the output name.
    tool.start(QStringLiteral(KOLBRAN_TOOL), {QStringLiteral("image"), Path("a.png"), QStringLiteral("--right"),
                                              QStringLiteral("-o"), Path("outside.bmp")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    // Byte equality covers the bitmap header, so the resolution fields must match as well as the
    // pixels.
    EXPECT_EQ(Read("outside.bmp"), Read("inside.bmp"));
}

TEST_F(ImageTool, TheRealToolTurnsAndMakesTextPicturesItselfOrHandsThemOver)
{
    // kolbran-tool reads a colour PNG that records no resolution row by row itself; a PNG
    // with a resolution and a bitmap go to kolbran-tool-gui, and so does a file that is no
    // picture at all, with its message and exit status. The files are those written here.
    QImage picture(200, 90, QImage::Format_RGB32);
    // Every channel stays below 256: x is at most 199, y × 2 at most 178, and the middle channel
    // is masked to a byte.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, (x * y) & 0xFF, y * 2));
    Picture("dense.png", picture);
    QByteArray png = Read("dense.png");
    // indexOf finds the chunk's type field, which follows its 4-byte length field, so phys − 4 is
    // the chunk start; the assertion keeps that start inside the file.
    const qsizetype phys = png.indexOf("pHYs");
    ASSERT_GT(phys, 4);
    // 4 + 4 + 9 + 4 = 21 bytes come out, leaving the same picture with no recorded resolution;
    // remove changes png in place.
    Write("plain.png", png.remove(phys - 4, 4 + 4 + 9 + 4));  // length, type, data, CRC
    Picture("p.bmp", picture, "bmp");
    Write("none.png", "text");
    struct Case {
        QStringList args;
        const char* output;
        int exitCode;
    };
    const Case cases[] = {
        {{"image", "plain.png", "--right", "--grey"}, "out.bmp", 0},
        {{"image", "dense.png", "--left"}, "out.bmp", 0},
        {{"image", "p.bmp", "--right"}, "out.bmp", 0},
        {{"image", "none.png", "--right"}, "out.bmp", 1},
        {{"image-text", "plain.png"}, "out.txt", 0},
        {{"image-text", "p.bmp"}, "out.txt", 0},
        {{"image-text", "none.png"}, "out.txt", 1},
    };
    for (const Case& c : cases) {
        const QString what = c.args.join(u' ');
        // Drops the command name and turns the input name into a full path; any options after it
        // stay as given.
        QStringList args = c.args.mid(1);
        args[0] = Path(args[0]);
        // Both outputs are removed first, so a file left by an earlier case can pass neither the
        // comparison nor the no-file check.
        QFile::remove(Path("inside"));
        QFile::remove(Path("outside"));
        EXPECT_EQ(Run(c.args[0], args + QStringList{"-o", Path("inside")}), c.exitCode) << what.toStdString();
        QProcess tool;
        tool.start(QStringLiteral(KOLBRAN_TOOL), QStringList{c.args[0]} + args + QStringList{"-o", Path("outside")});
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << what.toStdString();
        const QByteArray errors = tool.readAllStandardError();
        // Successful cases must produce identical bytes and an empty standard error; failing ones
        // must name the input in the error text and leave no output.
        if (c.exitCode == 0) {
            EXPECT_EQ(Read("outside"), Read("inside")) << what.toStdString();
            EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << errors.toStdString();
        } else {
            EXPECT_TRUE(errors.contains("none.png")) << what.toStdString();
            EXPECT_FALSE(QFile::exists(Path("outside"))) << what.toStdString();
        }
    }
}

TEST_F(ImageTool, AnalyseAndTextPicture)
{
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 0, 255));
    Picture("two.bmp", two, "bmp");
    EXPECT_EQ(Run("image-analyse", {Path("two.bmp"), "-o", Path("k.txt")}), 0);
    // One header line each for scale mode and size, a blank line, then one Pset line per pixel in
    // row order, every line ending in CRLF.
    EXPECT_EQ(Read("k.txt"), QByteArray("ScaleMode,3\r\nImgSize, 2, 1\r\n\r\nPset,0,0,RGB,255,0,0\r\nPset,1,0,RGB,0,0,255\r\n"));
    EXPECT_EQ(Run("image-analyse", {Path("two.bmp"), "-o", Path("k.txt")}), 1);  // exists, no --force

    QImage black(348, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    Picture("black.png", black);
    // Pairs of --chars value and expected first-line length for the 348-wide black picture: 124
    // and 360 come out as given, while 123 and 361 both give 174.
    const std::pair<const char*, int> widths[] = {{"123", 174}, {"124", 124}, {"360", 360}, {"361", 174}};
    for (const auto& [chars, n] : widths) {
        ASSERT_EQ(Run("image-text", {Path("black.png"), "--chars", chars, "-o", Path("t.txt"), "--force"}), 0);
        const QList<QByteArray> lines = Read("t.txt").split('\n');
        // Lines end in CRLF, so splitting on '\n' leaves '\r' on each; black pixels print as 'M'.
        EXPECT_EQ(lines.value(0), QByteArray(n, 'M') + '\r') << chars;
    }
}

// The bounding box (mm) of the dark pixels on page 1 of a PDF, rendered at 10 dots per mm.
QRectF DarkBox(const QString& pdf)
{
    QProcess p;
    // 254 dots per inch is 10 dots per millimetre; -gray writes a one-byte-per-pixel PGM to
    // standard output, and -f/-l limit it to page 1.
    p.start(QStringLiteral("pdftoppm"), {"-r", "254", "-gray", "-f", "1", "-l", "1", pdf});
    if (!p.waitForFinished(60000))
        return {};
    const QByteArray pgm = p.readAllStandardOutput();
    // P5\n<w> <h>\n255\n<data>
    const QList<QByteArray> head = pgm.left(64).split('\n');
    const QList<QByteArray> wh = head.value(1).split(' ');
    const int w = wh.value(0).toInt(), h = wh.value(1).toInt();
    // The pixel data are the last w × h bytes, which skips the header whatever its length.
    const qsizetype start = pgm.size() - qsizetype(w) * h;
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (uchar(pgm[start + qsizetype(y) * w + x]) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Edges are inclusive, hence the + 1: dark columns 50 to 149 give x 5 mm and width 10 mm; with
    // no dark pixel, or after a timeout, the result is an empty rectangle.
    return right < 0 ? QRectF() : QRectF(left / 10.0, top / 10.0, (right + 1 - left) / 10.0, (bottom + 1 - top) / 10.0);
}

TEST_F(ImageTool, PrintPlacesThePictureOnThePaper)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    Picture("pic.png", image);
    // The printed line is x, y, width, height in millimetres: fitting a 148 mm width gives a
    // height of 148 × 200 / 300 = 98.67, printed as 99, and y = (210 − 99) / 2 = 55.5 on an A5
    // sheet.
    ASSERT_EQ(RunOut("image-print", {Path("pic.png"), "--paper", "3", "--fit", "width", "-o", Path("a5.pdf")}), 0);
    EXPECT_EQ(out, QStringLiteral("0 55.5 148 99\n"));
    ASSERT_EQ(RunOut("image-print", {Path("pic.png"), "--size", "500,10", "--fit", "height", "--landscape", "-o",
                                     Path("c.pdf")}),
              0);
    EXPECT_EQ(out, QStringLiteral("154.5 0 111 74\n"));  // 420 × 74: 74 × 300 / 200 = 111 wide, centred
    // With a 10 mm margin, the height-fitted picture is wider than the printable width, so x =
    // (190 − 416) / 2 = −113.
    ASSERT_EQ(RunOut("image-print", {Path("pic.png"), "--paper", "5", "--fit", "height", "--margin", "10", "-o",
                                     Path("fit.pdf")}),
              0);
    EXPECT_EQ(out, QStringLiteral("-113 0 416 277\n"));  // 190 × 277 unswapped; 415.5 → 416; negative offset
    EXPECT_EQ(Run("image-print", {Path("pic.png"), "--paper", "7"}), 2);

    // Only the rendering check needs pdftoppm; the printed numbers above are checked either way.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm missing";
    const QRectF box = DarkBox(Path("a5.pdf"));
    // In the rendered page the box lies 5 mm right of and below the reported position, with the
    // reported size.
    EXPECT_NEAR(box.x(), 5, 0.5);
    EXPECT_NEAR(box.y(), 5 + 55.5, 0.5);
    EXPECT_NEAR(box.width(), 148, 0.5);
    EXPECT_NEAR(box.height(), 99, 0.5);
}

TEST_F(ImageTool, ImageListPrintsItsCellsAndCanvas)
{
    QDir().mkpath(Path("pics"));
    QImage p(640, 480, QImage::Format_RGB32);
    p.fill(Qt::red);
    Picture("pics/a.jpg", p, "jpg");
    Write("pics/b.jpg", "not a picture");
    ASSERT_EQ(RunOut("image-list", {Path("pics"), "--pattern", "*.jpg", "-o", Path("sheet.bmp")}), 0);
    // The unreadable b.jpg still gets a cell at 202, 10, but with zero size and no dimensions
    // after its name.
    EXPECT_EQ(out, QStringLiteral(u"対象ﾌｧｲﾙ数: 2\n 1 / 1 頁\n10,10,168,126\ta.jpg　 640 x 480\n202,10,0,0\tb.jpg\n"));
    EXPECT_EQ(QImage(Path("sheet.bmp")).size(), QSize(788, 780));
    // Page 2 of a one-page list is an argument error, as is print without -o below.
    EXPECT_EQ(Run("image-list", {Path("pics"), "--page", "2"}), 2);
    QDir().mkpath(Path("none"));
    EXPECT_EQ(Run("image-list", {Path("none")}), 1);

    EXPECT_EQ(Run("image-list-print", {Path("pics"), "--pattern", "*.jpg", "--fitted", "-o", Path("f.pdf")}), 0);
    EXPECT_TRUE(Read("f.pdf").startsWith("%PDF"));
    EXPECT_EQ(Run("image-list-print", {Path("pics"), "--pattern", "*.jpg", "--page", "1", "-o", Path("g.pdf")}), 0);
    EXPECT_TRUE(Read("g.pdf").startsWith("%PDF"));
    // Thumbnails without size: nothing written.
    EXPECT_EQ(Run("image-list-print", {Path("pics"), "--fitted", "--pattern", "*.jpg", "--margin", "100", "-o",
                                       Path("tiny.pdf")}),
              1);
    EXPECT_FALSE(QFile::exists(Path("tiny.pdf")));
    EXPECT_EQ(Run("image-list-print", {Path("pics")}), 2);
}

}  // namespace
