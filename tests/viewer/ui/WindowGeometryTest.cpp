// Windows as the screen holds them: the status bar's panels show their whole texts at any
// width, and the main window and the image window keep their frames inside the available
// area (after a larger options choice, for a picture larger than the screen).
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/ui/QtPrompter.h"
#include "core/ui/ScreenFit.h"
#include "generators/ui/ALBUM.h"
#include "images/ui/Betsu.h"
#include "viewer/ui/LogFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// Flushes posted events, then activates the layout and flushes again, so that sizes and positions
// read right after a resize or show already reflect the new geometry.
void Settle(QWidget* w)
{
    QCoreApplication::sendPostedEvents();
    if (w->layout())
        w->layout()->activate();
    QCoreApplication::sendPostedEvents();
}

// True when both corners of inner lie in outer, so a frame that reaches past any edge of the
// available area fails.
bool Inside(const QRect& inner, const QRect& outer)
{
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

// Formats a rectangle as "x,y wxh" for the failure messages below.
QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// Qt Test fixture: each private slot is one test, and cleanup runs after each. The fixture checks
// that the viewer's windows lay themselves out within the screen's available area and that labels
// and titles get room for their whole text.
class WindowGeometryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Captured at construction, before any test changes the current directory, so cleanup can
    // restore it.
    QString home_ = QDir::currentPath();

    // Member order matters: prompter is built before state, which takes it by reference, and
    // window is destroyed before the state it was built on.
    struct Viewer {
        ScriptedPrompter prompter;
        AppState state{prompter};
        std::unique_ptr<LogFile> window;
        int lines = 10;  // what 属性 chooses
    };

    std::unique_ptr<Viewer> StartViewer(int lines)
    {
        auto v = std::make_unique<Viewer>();
        v->state.SettingsFolder = dir_.filePath(QStringLiteral("settings"));
        QDir().mkpath(v->state.SettingsFolder);
        const QString path = dir_.filePath(QStringLiteral("doc.txt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 1; i <= lines; ++i)
            f.write("line " + QByteArray::number(i) + "\r\n");
        f.close();
        // The raw pointer stays valid because the Viewer lives on the heap and only the unique_ptr
        // moves on return.
        v->state.WindowCommands[QStringLiteral("Menu_Disp_Hyoji")] = [raw = v.get()](QWidget*) {
            raw->state.settings.LinesPerScreen = int16_t(raw->lines);
            raw->state.SettingsChanged = true;
        };
        v->window = std::make_unique<LogFile>(v->state, path);
        return v;
    }

private Q_SLOTS:
    // Restores the working directory that AlbumFolderBoxShowsTheWholePath changes.
    void cleanup() { QDir::setCurrent(home_); }

    void StatusPanelsShowTheirWholeTexts()
    {
        auto v = StartViewer(120);
        LogFile& w = *v->window;
        const QString texts[] = {QStringLiteral(u"行:1,000,000"), QStringLiteral(u"列: 4096"),
                                 QStringLiteral(u"行数:1,000,000"),
                                 QStringLiteral(u"ｻｲｽﾞ:1,234,567,890")};
        // Panels 2 to 5 get long numbers with separators and half-width kana, so too narrow a
        // panel would clip them.
        for (int panel = 2; panel <= 5; ++panel)
            w.SetStatusPanel(panel, texts[panel - 2]);
        w.SetStatusPanel(1, QStringLiteral(u"ファイルを読み込み中です。"));
        // A narrow, a middle and a wide window: the panels must fit at each of them.
        for (int width : {607, 1200, 1600}) {
            w.resize(width, w.height());
            Settle(&w);
            QStatusBar* bar = w.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
            Settle(bar);
            // Starting at -1 lets panel 1 begin at x = 0 while every later panel must start right
            // of the one before.
            int right = -1;
            for (int panel = 1; panel <= 5; ++panel) {
                auto* label =
                    bar->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel%1").arg(panel));
                QVERIFY(label);
                const QString row = QStringLiteral("width %1, panel %2").arg(width).arg(panel);
                QVERIFY2(label->geometry().left() > right, qPrintable(row));
                // No panel may run past the bar's right edge.
                QVERIFY2(label->geometry().right() < bar->width(), qPrintable(row));
                // Panel 1 is exempt from this check: it takes whatever width is left, so its
                // message may be cut.
                if (panel > 1)
                    QVERIFY2(label->contentsRect().width() >=
                                 label->fontMetrics().horizontalAdvance(label->text()),
                             qPrintable(row));
                right = label->geometry().right();
            }
            // Panel 1 has the rest of the width.
            auto* first = bar->findChild<QLabel*>(QStringLiteral("StatusBar1_Panel1"));
            // At width 607, for example, panel 1 must be wider than 151 pixels.
            QVERIFY(first->width() > width / 4);
        }
    }

    void MainWindowStaysOnScreenAfterTheOptions()
    {
        auto v = StartViewer(200);
        LogFile& w = *v->window;
        int& lines = v->lines;
        w.show();
        QAction* options = w.MenuItem(QStringLiteral("Menu_Disp_Hyoji"));
        // The first trigger applies the default 10 lines, so the height read in the lambda belongs
        // to a 10-line window.
        options->trigger();
        const QRect area = AvailableArea(&w);
        // The most lines that still fit the screen, with the window near the bottom.
        const int perLine = [&] {
            const int small = w.WindowHeight();
            lines = 11;
            options->trigger();
            return w.WindowHeight() - small;
        }();
        QVERIFY(perLine > 0);
        // The line count whose window just fits the screen. With an area 1000 high, a 400-pixel
        // frame at 11 lines and 20 pixels per line, this gives 11 + 600 / 20 − 1 = 40 lines.
        lines = 11 + (area.height() - w.frameGeometry().height()) / perLine - 1;
        QVERIFY2(lines > 12, "the screen is too small for the test");
        // The window is placed 10 pixels above the bottom edge, so growing in place would push it
        // past the edge; the checks below require it to move up instead.
        w.move(area.left() + 40, area.bottom() - w.frameGeometry().height() - 10);
        QVERIFY(Inside(w.frameGeometry(), area));
        options->trigger();
        QVERIFY(w.WindowHeight() > area.height() / 2);
        QVERIFY2(Inside(w.frameGeometry(), area),
                 qPrintable(Describe(w.frameGeometry()) + " in " + Describe(area)));
        // Only the vertical position may change: the left edge stays where it was put.
        QCOMPARE(w.frameGeometry().left(), area.left() + 40);
    }

    // More lines than the screen has room for: the window is as tall as the screen allows,
    // shows the lines that fit (the screen's lines, the scroll range and paging with them),
    // and the user's choice is what the settings keep.
    void MainWindowTallerThanTheScreenShowsTheLinesThatFit()
    {
        auto v = StartViewer(2000);
        LogFile& w = *v->window;
        w.show();
        const QRect area = AvailableArea(&w);
        QAction* options = w.MenuItem(QStringLiteral("Menu_Disp_Hyoji"));
        const int perLine = [&] {
            v->lines = 10;
            options->trigger();
            const int small = w.WindowHeight();
            v->lines = 11;
            options->trigger();
            return w.WindowHeight() - small;
        }();
        QVERIFY(perLine > 0);
        // About twice as many lines as the screen can hold. With an area 1000 high and 20 pixels
        // per line this is 100 lines, or 2000 pixels of text.
        const int chosen = 2 * area.height() / perLine;
        v->lines = chosen;
        options->trigger();
        // LinesPerScreen now holds the count the window can show, which must lie between the
        // 10-line start and the chosen count.
        const int shown = v->state.settings.LinesPerScreen;
        QVERIFY2(shown < chosen && shown > 10, qPrintable(QString::number(shown)));
        QVERIFY2(Inside(w.frameGeometry(), area),
                 qPrintable(Describe(w.frameGeometry()) + " in " + Describe(area)));
        // One more line would not have fitted.
        QVERIFY(w.WindowHeight() + perLine >
                area.height() - (w.frameGeometry().height() - w.height()));
        auto* text = w.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QVERIFY(text);
        // The text box holds as many lines as the count that fits, not the count that was chosen.
        QCOMPARE(text->document()->blockCount(), shown);
        auto* bar = w.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
        // The status bar, at the window's bottom, must also lie on the screen.
        QVERIFY(Inside(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()), area));
        // Fewer lines chosen: all of them shown again.
        v->lines = 12;
        // A count that fits is kept as it was chosen.
        options->trigger();
        QCOMPARE(v->state.settings.LinesPerScreen, 12);
        v->lines = chosen;
        options->trigger();
        QCOMPARE(v->state.settings.LinesPerScreen, shown);
        w.close();
        // Closing the window puts the user's chosen count back into the settings, in place of the
        // shortened count.
        QCOMPARE(v->state.settings.LinesPerScreen, chosen);
    }

    // Every window the program shows keeps its frame inside the available area: a dialog of
    // a fixed size taller than the screen and a window larger than it both fit as they show.
    void EveryWindowIsShortenedToTheScreen()
    {
        // Called before any window is shown, so the two plain Qt windows below are shortened as
        // well.
        KeepWindowsInsideScreen();
        const QRect area = AvailableArea(nullptr);
        QDialog fixed;
        // A fixed height twice the area's, which the window cannot honor on this screen.
        fixed.setFixedSize(300, area.height() * 2);
        QWidget large;
        large.resize(area.width() * 2, area.height() * 2);
        large.move(area.left() + 50, area.top() + 50);
        for (QWidget* w : {static_cast<QWidget*>(&fixed), &large}) {
            w->show();
            Settle(w);
            // Processes the events that showing the window posts, where its final frame is
            // settled.
            QCoreApplication::processEvents();
            QVERIFY2(Inside(w->frameGeometry(), area),
                     qPrintable(Describe(w->frameGeometry()) + " in " + Describe(area)));
            // Shortened to fit, but not collapsed: still more than half the area's height.
            QVERIFY(w->height() > area.height() / 2);
            w->close();
        }
    }

    void ImageWindowFrameStaysInsideForALargePicture()
    {
        const QRect area = AvailableArea(nullptr);
        // A picture twice the area in each direction, saved as PNG for the image window to open.
        QImage big(area.width() * 2, area.height() * 2, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        const QString path = dir_.filePath(QStringLiteral("large.png"));
        QVERIFY(QImageWriter(path, "png").write(big));
        ScriptedPrompter prompter;
        AppState state(prompter);
        state.SettingsFolder = dir_.path();
        state.TargetFilePath = path;
        Betsu w(state);
        // The window must have read the picture before its geometry means anything.
        QVERIFY(w.Loaded());
        w.show();
        Settle(&w);
        QVERIFY2(Inside(w.frameGeometry(), area),
                 qPrintable(Describe(w.frameGeometry()) + " in " + Describe(area)));
        // The menu bar is in reach, on the screen.
        const QRect menu(w.MenuBar->mapToGlobal(QPoint(0, 0)), w.MenuBar->size());
        // The menu bar must lie inside the available area in screen coordinates, so it is not
        // pushed off the top.
        QVERIFY(Inside(menu, area));
    }

    void AlbumFolderBoxShowsTheWholePath()
    {
        // Run from the temporary folder; cleanup restores the old directory.
        QDir::setCurrent(dir_.path());
        ScriptedPrompter prompter;
        AppState state(prompter);
        ALBUM album(state);
        album.show();
        Settle(&album);
        // The box must hold some text, and its width must cover that text's full advance in the
        // box's font.
        QVERIFY(!album.Text1->text().isEmpty());
        QVERIFY2(album.Text1->width() >=
                     album.Text1->fontMetrics().horizontalAdvance(album.Text1->text()),
                 qPrintable(QString::number(album.Text1->width())));
    }

    void MessageBoxIsAsWideAsItsTitle()
    {
        QMessageBox box;
        box.setWindowTitle(QStringLiteral(u"用紙サイズ　単位：ミリ"));
        box.setText(QStringLiteral(u"Ａ４"));
        // FitTitle must widen the box so that the layout's preferred width covers the title's
        // advance plus 100 pixels.
        FitTitle(box);
        Settle(&box);
        QVERIFY(box.layout()->sizeHint().width() >=
                box.fontMetrics().horizontalAdvance(box.windowTitle()) + 100);
    }
};

// Creates the QApplication and runs every private slot of the fixture.
QTEST_MAIN(WindowGeometryTest)
#include "WindowGeometryTest.moc"
