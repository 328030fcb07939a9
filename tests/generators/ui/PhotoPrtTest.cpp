/*
 * Tests the picture list window PhotoPrt against a folder of sixteen 640 x 480 PNG files and one
 * z.png that is not a picture; init makes that folder current. The stored AlbumFileType chooses
 * the file pattern. Command4 lists the matching files and draws the first page of 16 cells,
 * Command3 and Command1 move forward and back a page, and Command5 clears the list. Mouse handlers
 * open a picture only when the press and the release fall on the same cell. Printing first asks
 * Yes, No or Cancel, and without a printer it writes a PDF to the file name the prompter supplies.
 */
#include "generators/ui/PhotoPrt.h"

#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/ui/FileList.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImageWriter>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

class PhotoPrtTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase and used by cleanup to undo the folder change each test makes.
    QString home;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Fills with dark green so a pixel inside a drawn cell can be told apart from the white
    // canvas.
    void Picture(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(QImageWriter(Path(name), "png").write(image));
    }

    // prompter is declared before state, so it is built first and is ready when state takes it.
    struct Fixture {
        ScriptedPrompter prompter;
        AppState state{prompter};
    };

private Q_SLOTS:
    void initTestCase()
    {
        home = QDir::currentPath();
        QDir().mkpath(Path("list"));
        QDir().mkpath(Path("empty"));
        // Zero-padded names sort in number order: i = 5 gives p05.png.
        for (int i = 0; i < 16; ++i)
            Picture(QStringLiteral("list/p%1.png").arg(i, 2, 10, QChar(u'0')), 640, 480);
        // Matches the picture pattern but cannot be read as an image, and it sorts after every pNN
        // name.
        QFile text(Path("list/z.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }

    void init() { QDir::setCurrent(Path("list")); }
    void cleanup() { QDir::setCurrent(home); }

    void opensSelectingWithTheStoredPattern()
    {
        Fixture f;
        // 9 is outside the pattern list, so the first pattern, *.jpg, is chosen and no file
        // matches.
        f.state.settings.AlbumFileType = 9;  // out of range: the first pattern
        f.state.settings.ImageListPrintValue = 12;
        PhotoPrt w(f.state);
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("*.jpg"));
        QCOMPARE(w.Label2->text(), QStringLiteral(u"対象ﾌｧｲﾙ数: 0"));
        QCOMPARE(w.PrintValue(), 4);
        QVERIFY(w.File1->isEnabled());
        QVERIFY(!w.M_File_Lprt->isEnabled());
        QVERIFY(!w.Command1->isEnabled());
        QVERIFY(!w.Command3->isEnabled());
        for (QFrame* line : w.Line2)
            QVERIFY(line->isHidden());
        // Pattern index 3 matches all 17 files in list, including z.png.
        w.Combo1->setCurrentIndex(3);
        QCOMPARE(w.Label2->text(), QStringLiteral(u"対象ﾌｧｲﾙ数: 17"));
    }

    void seventeenFilesMakeTwoPages()
    {
        Fixture f;
        f.state.settings.AlbumFileType = 3;
        PhotoPrt w(f.state);
        w.Command4_Click();
        // 17 files at 16 cells a page make 2 pages.
        QCOMPARE(w.FileCount(), 17);
        QCOMPARE(w.Label1->text(), QStringLiteral(u" 1 / 2 頁"));
        QVERIFY(!w.Command1->isEnabled());
        QVERIFY(w.Command3->isEnabled());
        QVERIFY(!w.File1->isEnabled());
        QVERIFY(w.M_File_Lprt->isEnabled());
        QCOMPARE(w.Cells().size(), 16);
        // 168 x 126 keeps the 4:3 shape of a 640 x 480 picture.
        QCOMPARE(w.Cells()[0].picture, QRectF(10, 10, 168, 126));
        QCOMPARE(w.Cells()[0].caption, QStringLiteral(u"p00.png　 640 x 480"));
        QCOMPARE(w.Canvas().pixel(20, 20), QColor(Qt::darkGreen).rgb());

        w.Command3_Click();
        QCOMPARE(w.Page(), 2);
        QCOMPARE(w.Label1->text(), QStringLiteral(u" 2 / 2 頁"));
        QCOMPARE(w.Cells().size(), 1);
        // z.png cannot be read, so its cell holds only the name, placed at the cell's top left.
        QCOMPARE(w.Cells()[0].captionAt, QPointF(10, 10));  // not a picture: the name at the cell
        QCOMPARE(w.Cells()[0].caption, QStringLiteral("z.png"));
        // Page 2 draws text only, so a white pixel at (100, 100) shows the first page's pictures
        // were cleared.
        QCOMPARE(w.Canvas().pixel(100, 100), qRgb(255, 255, 255));  // cleared before the page
        QVERIFY(!w.Command3->isEnabled());
        QVERIFY(w.Command1->isEnabled());
        w.Command3_Click();  // on the last page: nothing
        QCOMPARE(w.Page(), 2);
        w.Command1_Click();
        QCOMPARE(w.Page(), 1);

        // Clearing returns to the selection state: file box enabled again, print menu disabled.
        w.Command5_Click();
        QCOMPARE(w.FileCount(), 0);
        QVERIFY(w.Label1->text().isEmpty());
        QVERIFY(w.File1->isEnabled());
        QVERIFY(!w.M_File_Lprt->isEnabled());
        w.Command3_Click();  // cleared: no paging
        QCOMPARE(w.Cells().size(), 0);
    }

    void scrollThumbsStartAtTheTopLeftOfTheCanvas()
    {
        Fixture f;
        f.state.settings.AlbumFileType = 3;
        PhotoPrt w(f.state);
        // A 700 x 500 window is smaller than the canvas, so both scroll bars show. After the page
        // change they must be back at their minimum.
        w.resize(700, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Command4_Click();
        w.Command3_Click();
        QApplication::processEvents();
        for (QScrollBar* bar : {w.HScroll1, w.VScroll1}) {
            QVERIFY(bar->isVisible());
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->minimum());
        }
    }

    void noFilesWarnsAndStaysSelecting()
    {
        // Overrides the folder init chose. cleanup still restores the starting folder.
        QDir::setCurrent(Path("empty"));
        Fixture f;
        PhotoPrt w(f.state);
        w.Command4_Click();
        QCOMPARE(f.prompter.Messages(), QStringList{QStringLiteral(u"対象ファイルがありません。")});
        QCOMPARE(f.prompter.prompts.value(0).icon, MsgIcon::Warning);
        QVERIFY(w.File1->isEnabled());
        QVERIFY(!w.M_File_Lprt->isEnabled());
    }

    void aPictureOpensOnlyWhenPressedAndReleasedOnIt()
    {
        Fixture f;
        f.state.settings.AlbumFileType = 3;
        PhotoPrt w(f.state);
        int opened = 0;
        // Replaced so that opening a picture only counts the calls.
        w.OpenImageWindow = [&] { ++opened; };
        w.Command4_Click();

        // Press on the first, move to the second, release: nothing.
        w.Picture1_MouseMove(QPoint(20, 20));
        w.Picture1_MouseDown(Qt::LeftButton);
        QVERIFY(w.RectangleShown());
        QCOMPARE(w.Line2[0]->geometry().top(), 7);
        w.Picture1_MouseMove(QPoint(220, 20));
        QVERIFY(!w.RectangleShown());
        w.Picture1_MouseUp(Qt::LeftButton);
        QCOMPARE(opened, 0);

        // Press, move away and back, release: opened with the listed name.
        w.Picture1_MouseMove(QPoint(210, 210));
        w.Picture1_MouseDown(Qt::LeftButton);
        w.Picture1_MouseMove(QPoint(500, 500));
        w.Picture1_MouseMove(QPoint(215, 215));
        QVERIFY(w.RectangleShown());
        w.Picture1_MouseDown(Qt::RightButton);  // a second button while one is held: ignored
        w.Picture1_MouseUp(Qt::RightButton);
        QCOMPARE(opened, 0);
        w.Picture1_MouseUp(Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(f.state.TargetFilePath, QStringLiteral("p05.png"));
        QCOMPARE(f.state.OpenedFromBrowser, 0);
        QVERIFY(!w.RectangleShown());

        // Through real mouse events on the canvas, and outside every box.
        QTest::mousePress(w.Picture1, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseRelease(w.Picture1, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(opened, 2);
        QCOMPARE(f.state.TargetFilePath, QStringLiteral("p00.png"));
        // The first cell ends at 10 + 168 = 178, so x = 185 lies between two cells and opens
        // nothing.
        w.Picture1_MouseMove(QPoint(185, 20));
        w.Picture1_MouseDown(Qt::LeftButton);
        w.Picture1_MouseUp(Qt::LeftButton);
        QCOMPARE(opened, 2);
        // Page 2 holds one file: the second cell is past the list.
        w.Command3_Click();
        w.Picture1_MouseMove(QPoint(220, 20));
        w.Picture1_MouseDown(Qt::LeftButton);
        w.Picture1_MouseUp(Qt::LeftButton);
        QCOMPARE(opened, 2);
    }

    void printAsksAndPrintsFitted()
    {
        Fixture f;
        f.state.settings.AlbumFileType = 3;
        PhotoPrt w(f.state);
        w.Command4_Click();
        // No answer is queued, so the question is cancelled and nothing more is asked.
        w.M_File_Lprt_Click();  // Cancel
        QCOMPARE(f.prompter.Messages().value(0),
                 QStringLiteral(u"はい：現在表示のページをそのまま印刷\r\nいいえ：印刷領域に合わせて一覧印刷\r\nキャンセル：印刷しない。"));
        QCOMPARE(f.prompter.prompts.value(0).buttons, MsgButtons::YesNoCancel);
        QCOMPARE(f.prompter.prompts.size(), 1);
        // With a printer installed, the print goes to it and no PDF file would be written.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("a printer is installed: the PDF fallback is not used");
        // No prints the list fitted to the print area, to the PDF name queued here.
        f.prompter.answers.enqueue(MsgAnswer::No);
        f.prompter.fileNames.enqueue(Path("fitted.pdf"));
        w.M_File_Lprt_Click();
        QFile pdf(Path("fitted.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        QVERIFY(!w.Running());
        QVERIFY(w.Command4->isEnabled());

        // Yes prints the page as it is shown, again to a queued PDF name.
        f.prompter.answers.enqueue(MsgAnswer::Yes);
        f.prompter.fileNames.enqueue(Path("page.pdf"));
        w.M_File_Lprt_Click();
        QVERIFY(QFile::exists(Path("page.pdf")));
    }

    void helpAndClosingPutTheFolderBack()
    {
        Fixture f;
        // The folder from init. Closing the window, by reject and then destruction at the end of
        // the block, must bring it back after the change into empty.
        const QString start = QDir::currentPath();
        {
            PhotoPrt w(f.state);
            w.M_Help_USE_Click();
            QCOMPARE(f.prompter.prompts.value(0).title, QStringLiteral(u"画像一覧表示の使い方"));
            const QString text = f.prompter.Messages().value(0);
            QVERIFY(text.startsWith(QStringLiteral(u"< 使い方 >\r\n①")));
            QVERIFY(text.endsWith(QStringLiteral(u"　してから、①②の操作を行ってください。\r\n")));
            QDir::setCurrent(Path("empty"));
            w.reject();
        }
        QCOMPARE(QDir::currentPath(), start);
    }
};

QTEST_MAIN(PhotoPrtTest)
#include "PhotoPrtTest.moc"
