/*
 * Drives the FileIO2 file dialog as a user would, in its open (0), new-file (1) and save-as (2)
 * modes. It checks the dialog's labels, file lists, prompts, the files on disk and the shared
 * AppState. Before each test, init makes a fresh temporary folder current, writes a.txt and b.csv
 * into it, and builds an AppState over a ScriptedPrompter that records every message and answers
 * from a queue. OpenInViewer is replaced, so opening a file only records its name and sets the
 * document. Tests open the dialog through Open, which sets the mode first, then click buttons,
 * send key and mouse events, or emit the widgets' signals directly.
 */
#include "images/ui/FileIO2.h"

#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/ui/DriveList.h"
#include "core/ui/FileList.h"
#include "core/ui/FolderList.h"
#include "images/ImageBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

// QVERIFY in a void helper only returns from the helper on failure; the test goes on with the file
// missing.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so comparisons with expected content fail
// instead of reading nothing silently.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A 4 × 3 picture whose pixel in column 2, row 1 is FF8000 and whose others are blue.
void WritePicture(const QString& path, QSize size = QSize(4, 3))
{
    // setPixel(1, 0) counted from zero is the comment's column 2, row 1 counted from one, the form
    // the dialog's position label uses.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixel(1, 0, qRgb(255, 128, 0));
    // Always saved as BMP whatever the name's extension.
    QVERIFY(image.save(path, "BMP"));
}

}  // namespace

// Each private slot is a test; QtTest calls init before every one and cleanup after it.
class FileIO2Test : public QObject {
    Q_OBJECT

private:
    // Recreated per test and made the current folder, so bare names such as "a.txt" resolve inside
    // it.
    std::unique_ptr<QTemporaryDir> dir_;
    // Holds the recorded prompts and the queue of answers; state_ is built with a reference to it.
    std::unique_ptr<ScriptedPrompter> prompter_;
    std::unique_ptr<AppState> state_;
    // The current folder before the test, restored in cleanup because both init and the dialog
    // change it.
    QString oldCurrent_;
    // Names handed to the OpenInViewer hook, in call order.
    QStringList opened_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // FileDialogMode is set before construction because the dialog takes its mode from the state;
    // showing it makes the isVisible checks meaningful.
    std::unique_ptr<FileIO2> Open(int mode, QWidget* parent = nullptr)
    {
        state_->FileDialogMode = mode;
        auto dialog = std::make_unique<FileIO2>(*state_, parent);
        dialog->show();
        return dialog;
    }

    // Clicks the centre of the named row, so the dialog's own click handling runs; a name not in
    // the list fails with that name as the message.
    static void Pick(FileIO2& d, const QString& name)
    {
        const int row = d.FileSelect->RowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        const QRect rect = d.FileSelect->visualItemRect(d.FileSelect->item(row));
        QTest::mouseClick(d.FileSelect->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the zoom handling.
    static void ChooseZoom(FileIO2& d, const QString& entry)
    {
        const int index = d.Combo2->findText(entry);
        QVERIFY(index >= 0);
        d.Combo2->setCurrentIndex(index);
        Q_EMIT d.Combo2->activated(index);
    }

    // Sends a button-less move straight to the widget with local and global positions, so the
    // pointer handling runs without a real cursor.
    static void PointAt(QWidget* w, QPoint pixels)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pixels), w->mapToGlobal(QPointF(pixels)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        oldCurrent_ = QDir::currentPath();
        // Making the folder current lets tests and expectations use bare names.
        QVERIFY(QDir::setCurrent(dir_->path()));
        prompter_ = std::make_unique<ScriptedPrompter>();
        state_ = std::make_unique<AppState>(*prompter_);
        // Read-only files shown, hidden ones not: the option-panel test reads index 2 as read-only
        // and index 3 as hidden.
        state_->settings.BrowserAttributeFilter = {1, 1, 1, 0, 0};
        state_->settings.BrowserViewMode = 5;  // "*.*"
        opened_.clear();
        // Stands in for the viewer: records the name and sets the document name and file as
        // opening would, so tests can check both.
        state_->OpenInViewer = [this](const QString& name) {
            opened_.append(name);
            state_->doc.DocumentName = name;
            state_->doc.File = OpenFile(name, QIODevice::ReadOnly);
        };
        WriteFile(Path("a.txt"), "alpha\r\n");
        WriteFile(Path("b.csv"), "1,2\r\n");
    }

    void cleanup()
    {
        // The state goes first: it was built on prompter_, which the next init replaces, and it
        // may hold a document opened from the folder deleted below.
        state_.reset();
        QDir::setCurrent(oldCurrent_);
        dir_.reset();
    }

    // One row per mode: the mode number, the expected title, whether the open-only buttons show,
    // and whether Check1 shows.
    void modesShowTheirCaptionsAndControls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("openControls");
        QTest::addColumn<bool>("check1");
        QTest::newRow("open") << 0 << QStringLiteral(u"ファイルを開く") << true << false;
        QTest::newRow("new") << 1 << QStringLiteral(u"新規ファイル名") << false << false;
        QTest::newRow("save as") << 2 << QStringLiteral(u"ファイル名を付けて保存") << false << true;
    }
    void modesShowTheirCaptionsAndControls()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(bool, openControls);
        QFETCH(bool, check1);
        // An existing document name is offered in the name box, fully selected.
        state_->doc.DocumentName = QStringLiteral("a.txt");
        auto d = Open(mode);
        QCOMPARE(d->windowTitle(), caption);
        QCOMPARE(d->Command3->isVisible(), openControls);
        QCOMPARE(d->Command5->isVisible(), openControls);
        QCOMPARE(d->Command8->isVisible(), openControls);
        QCOMPARE(d->Check1->isVisible(), check1);
        QCOMPARE(d->SelFile->text(), QStringLiteral("a.txt"));
        QCOMPARE(d->SelFile->selectedText(), QStringLiteral("a.txt"));
        QCOMPARE(d->Combo1->currentText(), QStringLiteral("*.*"));
        QCOMPARE(d->Label4->text(), QDir::toNativeSeparators(dir_->path()));
        QCOMPARE(d->FileSelect->FileNames(), (QStringList{"a.txt", "b.csv"}));
        // Nothing opens the binary view or the image window yet.
        QVERIFY(!d->Command3->isEnabled());
        QVERIFY(!d->Command7->isEnabled());
    }

    void patternInNameBoxIsAppliedNeverOpened()
    {
        auto d = Open(0);
        // A wildcard typed into the name box and confirmed with Return becomes the list filter.
        d->SelFile->setText(QStringLiteral("*.csv"));
        QTest::keyClick(d->SelFile, Qt::Key_Return);
        QCOMPARE(d->FileSelect->FileNames(), (QStringList{"b.csv"}));
        // OK with a pattern still in the box opens nothing, asks nothing, and leaves the dialog
        // open.
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QVERIFY(opened_.isEmpty());
        QVERIFY(d->isVisible());
        QVERIFY(prompter_->prompts.isEmpty());
    }

    void pickThenOkOpensTheFile()
    {
        // 1234 bytes show the grouped form 1,234 in the information line; owner-read-only makes
        // the read-only lamp light.
        WriteFile(Path("c.txt"), QByteArray(1234, 'x'));
        QFile::setPermissions(Path("c.txt"), QFileDevice::ReadOwner);
        auto d = Open(0);
        Pick(*d, QStringLiteral("c.txt"));
        QCOMPARE(d->SelFile->text(), QStringLiteral("c.txt"));
        QVERIFY(d->Label6->text().startsWith(QStringLiteral(u"c.txt(1,234ﾊﾞｲﾄ)<")));
        QVERIFY(d->Label6->text().endsWith(QStringLiteral(u">を選択")));
        QCOMPARE(d->Lamp[0]->property("lit").toBool(), false);  // system
        QCOMPARE(d->Lamp[1]->property("lit").toBool(), false);  // hidden
        QCOMPARE(d->Lamp[2]->property("lit").toBool(), true);   // read-only
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(opened_, QStringList{"c.txt"});
        QVERIFY(d->Done());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Write permission is given back before cleanup deletes the folder.
        QFile::setPermissions(Path("c.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void withoutTheViewerHookTheLoaderOpensTheFile()
    {
        // With no hook, the dialog loads the file itself; IniPath and RecentCount let the test see
        // the recent-files list updated and saved.
        state_->OpenInViewer = nullptr;
        state_->settings.IniPath = Path("KOLBRAN.INI");
        state_->settings.RecentCount = 9;
        WriteFile(Path("three.txt"), "1\r\n2\r\n3\r\n");
        auto d = Open(0);
        Pick(*d, QStringLiteral("three.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QVERIFY(d->Done());
        QVERIFY(state_->doc.HasFile());
        QCOMPARE(state_->doc.DocumentName, QStringLiteral("three.txt"));
        // Three CRLF-ended lines count as 3.
        QCOMPARE(state_->doc.LineCount, 3);
        QVERIFY(!state_->settings.RecentFiles.isEmpty());
        QCOMPARE(QFileInfo(state_->settings.RecentFiles.first()).fileName(), QStringLiteral("three.txt"));
        QVERIFY(QFile::exists(Path("KOLBRAN.INI")));
    }

    void openRefusesAMissingFile()
    {
        auto d = Open(0);
        d->SelFile->setText(QStringLiteral("nope.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(), QStringList{QStringLiteral(u"「nope.txt」ﾌｧｲﾙはありません。")});
        QVERIFY(opened_.isEmpty());
        QVERIFY(d->isVisible());
    }

    void newFileModeRefusesAnExistingFolder()
    {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        auto d = Open(1);
        d->SelFile->setText(QStringLiteral("sub"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(),
                 QStringList{QStringLiteral(u"「sub」この名称のﾌｧｲﾙまたはﾌｫﾙﾀﾞは既に存在します。")});
        // An existing folder name is refused like an existing file, with a warning icon.
        QCOMPARE(prompter_->prompts[0].icon, MsgIcon::Warning);
        QVERIFY(d->isVisible());
        QVERIFY(opened_.isEmpty());
    }

    void newFileModeCreatesAndOpensAnEmptyDocument()
    {
        auto d = Open(1);
        d->SelFile->setText(QStringLiteral("new.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QVERIFY(QFile::exists(Path("new.txt")));
        QCOMPARE(QFileInfo(Path("new.txt")).size(), 0);
        QCOMPARE(opened_, QStringList{"new.txt"});
        QVERIFY(d->Done());
    }

    void saveAsOntoTheSamePathIsRefused()
    {
        WriteFile(Path("doc.txt"), "precious\r\n");
        state_->doc.DocumentName = QStringLiteral("doc.txt");
        state_->doc.File = OpenFile(QStringLiteral("doc.txt"), QIODevice::ReadOnly);
        prompter_->answers.enqueue(MsgAnswer::Yes);  // an overwrite question would be answered yes
        auto d = Open(2);
        d->Check1->setChecked(false);
        d->SelFile->setText(QStringLiteral("doc.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        // The same-name refusal comes before any overwrite question, so the queued yes is never
        // used and the file keeps its content.
        QCOMPARE(prompter_->Messages(), QStringList{QStringLiteral(u"同名のファイル名は指定できません。")});
        QCOMPARE(prompter_->prompts[0].icon, MsgIcon::Critical);
        QCOMPARE(ReadAll(Path("doc.txt")), QByteArray("precious\r\n"));
        QVERIFY(d->isVisible());
        QVERIFY(state_->doc.HasFile());

        // Off into a sub-folder and closed: the document is as it was, the start folder current.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        // Emitting PathChanged after SetPath runs the dialog's folder-change handling, which makes
        // the sub-folder current.
        d->SelectDir->SetPath(Path("sub"));
        Q_EMIT d->SelectDir->PathChanged(Path("sub"));
        QCOMPARE(QDir::currentPath(), Path("sub"));
        // Command2 closes without OK: Done is false and the start folder is current again.
        QTest::mouseClick(d->Command2, Qt::LeftButton);
        QVERIFY(!d->Done());
        QCOMPARE(QDir::currentPath(), dir_->path());
        QCOMPARE(state_->doc.DocumentName, QStringLiteral("doc.txt"));
    }

    void saveAsWithTheBoxOffKeepsTheDocument()
    {
        WriteFile(Path("doc.txt"), "precious\r\n");
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        state_->doc.DocumentName = QStringLiteral("doc.txt");
        state_->doc.File = OpenFile(QStringLiteral("doc.txt"), QIODevice::ReadOnly);
        auto d = Open(2);
        // With Check1 off, the document is copied and the open document stays as it was.
        d->Check1->setChecked(false);
        d->SelectDir->SetPath(Path("sub"));
        Q_EMIT d->SelectDir->PathChanged(Path("sub"));
        d->SelFile->setText(QStringLiteral("copy.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QVERIFY(prompter_->prompts.isEmpty());
        // The copy lands in the folder chosen in SelectDir, since the name box holds only a file
        // name.
        QCOMPARE(ReadAll(Path("sub/copy.txt")), QByteArray("precious\r\n"));
        QVERIFY(d->Done());
        QCOMPARE(state_->doc.DocumentName, QStringLiteral("doc.txt"));
        QCOMPARE(QDir::currentPath(), dir_->path());
        QVERIFY(state_->doc.HasFile());
        QCOMPARE(QFileInfo(state_->doc.File->fileName()).absoluteFilePath(), Path("doc.txt"));
        // BrowserFlag is 0 here and 1 in the Check1-on test that follows.
        QCOMPARE(state_->settings.BrowserFlag, int16_t(0));
    }

    void saveAsWithTheBoxOnMakesTheCopyTheDocument()
    {
        WriteFile(Path("doc.txt"), "precious\r\n");
        // Longer than doc.txt, so a copy that did not truncate would leave old text behind.
        WriteFile(Path("old.txt"), "to be replaced, longer than the new content\r\n");
        state_->doc.DocumentName = QStringLiteral("doc.txt");
        state_->doc.File = OpenFile(QStringLiteral("doc.txt"), QIODevice::ReadOnly);
        // Answers the overwrite question with yes.
        prompter_->answers.enqueue(MsgAnswer::Yes);
        QWidget mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("doc.txt"));
        // The parent window's title is expected to follow the new document name after the copy.
        auto d = Open(2, &mainWindow);
        d->Check1->setChecked(true);
        d->SelFile->setText(QStringLiteral("old.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(),
                 QStringList{QStringLiteral(u"「old.txt」ﾌｧｲﾙは既に存在します。\r\n上書きしますか？")});
        // The overwritten file now holds exactly the document's bytes, and the document becomes
        // that file.
        QCOMPARE(ReadAll(Path("old.txt")), QByteArray("precious\r\n"));
        QCOMPARE(state_->doc.DocumentName, QStringLiteral("old.txt"));
        QCOMPARE(state_->settings.BrowserFlag, int16_t(1));
        QVERIFY(d->Done());
        QVERIFY(mainWindow.windowTitle().startsWith(QStringLiteral("old.txt (")));
        QVERIFY(state_->doc.HasFile());
        QCOMPARE(QFileInfo(state_->doc.File->fileName()).absoluteFilePath(), Path("old.txt"));
    }

    void aFailedCopyIsReportedAndLosesNothing()
    {
        WriteFile(Path("doc.txt"), "precious\r\n");
        state_->doc.DocumentName = QStringLiteral("doc.txt");
        state_->doc.File = OpenFile(QStringLiteral("doc.txt"), QIODevice::ReadOnly);
        auto d = Open(2);
        // The folder nosuch does not exist, so the copy cannot be made.
        d->SelFile->setText(QStringLiteral("nosuch/copy.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(prompter_->Messages().size(), 1);
        QCOMPARE(prompter_->prompts[0].icon, MsgIcon::Warning);
        QVERIFY(d->isVisible());
        QVERIFY(!d->Done());
        QCOMPARE(ReadAll(Path("doc.txt")), QByteArray("precious\r\n"));
        QVERIFY(!state_->doc.HasFile());  // the viewer is back in its no-document state
        QVERIFY(state_->doc.DocumentName.isEmpty());
    }

    void newFileThatCannotBeCreatedIsReported()
    {
        auto d = Open(1);
        // The folder nosuch does not exist, so the new file cannot be created.
        d->SelFile->setText(QStringLiteral("nosuch/new.txt"));
        QTest::mouseClick(d->Command1, Qt::LeftButton);
        QCOMPARE(prompter_->Messages().size(), 1);
        QVERIFY(opened_.isEmpty());
        QVERIFY(d->isVisible());
        // The file panel stays enabled, so the user can correct the name.
        QVERIFY(d->FilOp->isEnabled());
    }

    void closingWithoutOkRestoresTheStartFolder()
    {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("deeper")));
        WriteFile(Path("deeper/in.txt"), "x");
        auto d = Open(0);
        // Finds the deeper folder's row by path, or −1 if it is not listed.
        const int row = [&] {
            for (int i = 0; i < d->SelectDir->count(); ++i)
                if (d->SelectDir->FolderAt(i) == Path("deeper"))
                    return i;
            return -1;
        }();
        QVERIFY(row >= 0);
        // Activating the row enters the folder: it becomes current and the file list and path
        // label follow.
        Q_EMIT d->SelectDir->itemActivated(d->SelectDir->item(row));
        QCOMPARE(QDir::currentPath(), Path("deeper"));
        QCOMPARE(d->FileSelect->FileNames(), QStringList{"in.txt"});
        QCOMPARE(d->Label4->text(), QDir::toNativeSeparators(Path("deeper")));
        // Choosing pattern 0 puts "*.txt" in the name box and is stored in BrowserViewMode.
        d->Combo1->setCurrentIndex(0);
        Q_EMIT d->Combo1->activated(0);
        QCOMPARE(d->SelFile->text(), QStringLiteral("*.txt"));
        // reject closes without OK: the start folder comes back, but the chosen view mode stays
        // stored.
        d->reject();
        QCOMPARE(QDir::currentPath(), dir_->path());
        QCOMPARE(state_->settings.BrowserViewMode, int16_t(0));
    }

    void hiddenAndReadOnlyFilesFollowTheOptionPanel()
    {
        WriteFile(Path(".hidden.txt"), "h");
        WriteFile(Path("locked.txt"), "l");
        QFile::setPermissions(Path("locked.txt"), QFileDevice::ReadOwner);
        auto d = Open(0);
        // Default filter: locked.txt is listed, .hidden.txt is not.
        QCOMPARE(d->FileSelect->FileNames(), (QStringList{"a.txt", "b.csv", "locked.txt"}));
        // Command8 shows the option panel, Picture3, with the current filter ticked; Command9
        // applies the ticks and returns to FilOp.
        QTest::mouseClick(d->Command8, Qt::LeftButton);
        QCOMPARE(d->Stack->currentWidget(), d->Picture3);
        QVERIFY(d->Check2[0]->isChecked());
        QVERIFY(d->Check2[2]->isChecked());
        QVERIFY(!d->Check2[3]->isChecked());
        d->Check2[2]->setChecked(false);  // read-only off
        d->Check2[3]->setChecked(true);   // hidden on
        QTest::mouseClick(d->Command9, Qt::LeftButton);
        QCOMPARE(d->Stack->currentWidget(), d->FilOp);
        // After the change, hidden files are listed and read-only locked.txt is not, and settings
        // hold the new filter.
        QCOMPARE(d->FileSelect->FileNames(), (QStringList{".hidden.txt", "a.txt", "b.csv"}));
        QCOMPARE(state_->settings.BrowserAttributeFilter, (std::array<int16_t, 5>{1, 1, 0, 1, 0}));
        // Hidden folders come with hidden files.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral(".config")));
        // Re-reading the folder picks up the hidden .config, listed last.
        d->SelectDir->SetPath(dir_->path());
        QCOMPARE(d->SelectDir->FolderAt(d->SelectDir->count() - 1), Path(".config"));
        QFile::setPermissions(Path("locked.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void pointerAtZoomTwoReadsPixelColumnTwo()
    {
        WritePicture(Path("p.bmp"));
        auto d = Open(0);
        // Command5 switches to picture mode: the preview appears and the pattern becomes "*.bmp",
        // so only p.bmp is listed.
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        QVERIFY(d->Picture2->isVisible());
        QCOMPARE(d->Combo1->currentText(), QStringLiteral("*.bmp"));
        QCOMPARE(d->FileSelect->FileNames(), QStringList{"p.bmp"});
        Pick(*d, QStringLiteral("p.bmp"));
        // Picking sets TargetFilePath and shows the size, with the preview at natural size.
        QCOMPARE(state_->TargetFilePath, QStringLiteral("p.bmp"));
        QCOMPARE(d->Label8->text(), QStringLiteral(" 4 x 3"));
        QCOMPARE(d->Image1->size(), QSize(4, 3));
        ChooseZoom(*d, QStringLiteral("2.0"));
        QCOMPARE(d->Image1->size(), QSize(8, 6));
        PointAt(d->Image1, QPoint(3, 1));  // 45 twips, 15 twips
        // At zoom 2, pointer (3, 1) is pixel (1, 0), shown from one as 2 x 1 with its colour in
        // hex; Label12 is filled with that colour.
        QCOMPARE(d->Label11->text(), QStringLiteral(" 2 x 1  RGB:FF8000"));
        QCOMPARE(d->Label12->palette().color(QPalette::Window), QColor(255, 128, 0));
        PointAt(d->Image1, QPoint(1, 1));
        // Pointer (1, 1) at zoom 2 is pixel (0, 0), which is blue.
        QCOMPARE(d->Label11->text(), QStringLiteral(" 1 x 1  RGB:0000FF"));
    }

    void f5HeldDownCopiesOnce()
    {
        WritePicture(Path("p.bmp"));
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        Pick(*d, QStringLiteral("p.bmp"));
        // At zoom 1 the pointer is on pixel (1, 0), the orange one.
        PointAt(d->Image1, QPoint(1, 0));
        QClipboard* clipboard = QApplication::clipboard();
        // F5 copies the colour in hex to the clipboard and to Text8.
        QTest::keyPress(d->Picture1, Qt::Key_F5);
        QCOMPARE(clipboard->text(), QStringLiteral("FF8000"));
        QCOMPARE(d->Text8->text(), QStringLiteral("FF8000"));
        clipboard->setText(QStringLiteral("other"));
        // A second press without a release copies nothing, so the clipboard keeps the text set
        // just before.
        QTest::keyPress(d->Picture1, Qt::Key_F5);  // still held
        QCOMPARE(clipboard->text(), QStringLiteral("other"));
        // F6 copies the decimal R:G:B form, even while F5 is held.
        QTest::keyPress(d->Picture1, Qt::Key_F6);
        QCOMPARE(clipboard->text(), QStringLiteral("255:128:0"));
        QTest::keyRelease(d->Picture1, Qt::Key_F5);
        // After the release, F5 copies again.
        QTest::keyPress(d->Picture1, Qt::Key_F5);
        QCOMPARE(clipboard->text(), QStringLiteral("FF8000"));
    }

    void noPreviewChangesOnlyTheInformationAndLamps()
    {
        WritePicture(Path("p.bmp"));
        // A hidden 2 × 2 picture; the filter below lists hidden files.
        WritePicture(Path(".q.bmp"), QSize(2, 2));
        state_->settings.BrowserAttributeFilter = {1, 1, 1, 1, 0};
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        // With no preview, picking updates only the information line and lamps.
        ChooseZoom(*d, kNoPreview);
        const QString label8 = d->Label8->text();
        Pick(*d, QStringLiteral("p.bmp"));
        QVERIFY(d->Label6->text().startsWith(QStringLiteral(u"p.bmp(")));
        QCOMPARE(d->Lamp[1]->property("lit").toBool(), false);
        Pick(*d, QStringLiteral(".q.bmp"));
        QVERIFY(d->Label6->text().startsWith(QStringLiteral(u".q.bmp(")));
        // The hidden lamp lights for the dot-named file.
        QCOMPARE(d->Lamp[1]->property("lit").toBool(), true);
        QVERIFY(d->Image1->pixmap().isNull());
        QCOMPARE(d->Label8->text(), label8);
        QCOMPARE(d->Combo2->currentText(), kNoPreview);
        QVERIFY(!d->HScroll1->isVisible());
        // Choosing a zoom afterwards loads the picked picture.
        ChooseZoom(*d, QStringLiteral("3.0"));
        // The last pick, .q.bmp at 2 × 2, is loaded at zoom 3, giving 6 × 6.
        QCOMPARE(d->Image1->size(), QSize(6, 6));
    }

    void largePictureGetsScrollBarsAndClearEmptiesAll()
    {
        // At zoom 1 this 500 × 100 picture overflows the preview's width but not its height, so
        // only the horizontal bar shows.
        WritePicture(Path("big.bmp"), QSize(500, 100));
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        Pick(*d, QStringLiteral("big.bmp"));
        QVERIFY(d->HScroll1->isVisible());
        QVERIFY(!d->VScroll1->isVisible());
        // The bar's range is the overflow, picture width less viewport width, and its value shifts
        // the picture left by as many pixels.
        QCOMPARE(d->HScroll1->maximum(), 500 - d->Picture1->width());
        d->HScroll1->setValue(40);
        QCOMPARE(d->Image1->x(), -40);
        // At zoom 4 the picture is 400 high, enough for the vertical bar.
        ChooseZoom(*d, QStringLiteral("4.0"));
        QVERIFY(d->VScroll1->isVisible());
        // Command4 clears the preview, the size label and the scroll bars, and resets the zoom to
        // 1.0.
        QTest::mouseClick(d->Command4, Qt::LeftButton);
        QVERIFY(d->Image1->pixmap().isNull());
        QVERIFY(!d->HScroll1->isVisible());
        QVERIFY(d->Label8->text().isEmpty());
        QCOMPARE(d->Combo2->currentText(), QStringLiteral("1.0"));

        QTest::mouseClick(d->Command6, Qt::LeftButton);  // 戻す
        // Command6 leaves picture mode, restores the "*.*" pattern and clears TargetFilePath.
        QVERIFY(!d->Picture2->isVisible());
        QCOMPARE(d->Combo1->currentText(), QStringLiteral("*.*"));
        QVERIFY(state_->TargetFilePath.isEmpty());
    }

    void aDamagedPictureShowsItsError()
    {
        // Starts like a bitmap but is not one: the size label shows the error text and the preview
        // is disabled.
        WriteFile(Path("bad.bmp"), "BM not really a bitmap");
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        Pick(*d, QStringLiteral("bad.bmp"));
        QCOMPARE(d->Label8->text(), QStringLiteral(u"ピクチャが不正です。"));
        QVERIFY(d->Image1->pixmap().isNull());
        QVERIFY(!d->Image1->isEnabled());
    }

    // A damaged picture whose readable part loaded: the preview shows it and says so after
    // its size; an intact picture shows its size alone. (The names end in .bmp so that the
    // panel's first type lists them; the loader goes by the content.)
    void aPartlyLoadedPictureSaysSo()
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
        QVERIFY(picture.save(Path("whole.bmp"), "JPEG", 90));
        const QByteArray bytes = ReadAll(Path("whole.bmp"));
        // Keeps the first 60% of the JPEG bytes, for example 6000 of 10000, so the file is damaged
        // partway through.
        WriteFile(Path("cut.bmp"), bytes.left(bytes.size() * 6 / 10));
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        const struct {
            const char* name;
            QString label;
        } cases[] = {{"cut.bmp", QStringLiteral(" 64 x 64") + PartialPictureNote()},
                     {"whole.bmp", QStringLiteral(" 64 x 64")}};
        for (const auto& c : cases) {
            Pick(*d, QString::fromLatin1(c.name));
            QCOMPARE(d->Label8->text(), c.label);
            QCOMPARE(d->Image1->size(), QSize(64, 64));
        }
    }

    void deleteAsksTwice()
    {
        WritePicture(Path("p.bmp"));
        auto d = Open(0);
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        Pick(*d, QStringLiteral("p.bmp"));
        // Cancel at the first question keeps the file.
        QTest::mouseClick(d->Command10, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(), QStringList{QStringLiteral(u"p.bmpを削除します！")});
        QVERIFY(QFile::exists(Path("p.bmp")));
        // The cancelled delete also clears TargetFilePath, so the file is picked again before the
        // second try.
        QVERIFY(state_->TargetFilePath.isEmpty());
        Pick(*d, QStringLiteral("p.bmp"));
        QVERIFY(!d->Image1->pixmap().isNull());
        QVERIFY(!d->Label6->text().isEmpty());
        prompter_->prompts.clear();
        // Ok to the first warning, then Yes to the confirmation, which offers Yes and No.
        prompter_->answers.enqueue(MsgAnswer::Ok);
        prompter_->answers.enqueue(MsgAnswer::Yes);
        QTest::mouseClick(d->Command10, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(),
                 (QStringList{QStringLiteral(u"p.bmpを削除します！"), QStringLiteral(u"本当に良いですか？!")}));
        QCOMPARE(prompter_->prompts[1].buttons, MsgButtons::YesNo);
        QVERIFY(!QFile::exists(Path("p.bmp")));
        // After the delete, the list and the name box are empty.
        QVERIFY(d->FileSelect->FileNames().isEmpty());
        QVERIFY(d->SelFile->text().isEmpty());
        // The preview and the information line no longer show the deleted picture.
        QVERIFY(d->Image1->pixmap().isNull());
        QVERIFY(d->Label6->text().isEmpty());
    }

    void aDriveThatIsNotReadyIsRefused()
    {
        auto d = Open(0);
        // Two drives, the second a folder that does not exist, so choosing it must be refused.
        d->SelectDrive->SetDrives({dir_->path(), Path("gone")});
        d->SelectDrive->SetDriveOf(dir_->path());
        d->SelectDrive->setCurrentIndex(1);
        Q_EMIT d->SelectDrive->activated(1);
        QCOMPARE(prompter_->Messages(), QStringList{ErrorDescription(Err::DiskNotReady)});
        // The drive box goes back to the current drive, and the current folder is unchanged.
        QCOMPARE(d->SelectDrive->Drive(), dir_->path());
        QCOMPARE(QDir::currentPath(), dir_->path());
    }

    void imageWindowGetsThePickedFileAndTheList()
    {
        WritePicture(Path("p.bmp"));
        WritePicture(Path("q.bmp"));
        int openedFrom = 0;
        QString target;
        // The hook stands in for the image window and records what the dialog set up before
        // calling it.
        state_->WindowCommands[QStringLiteral("Menu_Kaku_Bit")] = [&](QWidget*) {
            openedFrom = state_->OpenedFromBrowser;
            target = state_->TargetFilePath;
        };
        auto d = Open(0);
        // Command7 is enabled here, where Menu_Kaku_Bit is registered, and was disabled in the
        // mode test, where it was not.
        QVERIFY(d->Command7->isEnabled());
        QTest::mouseClick(d->Command5, Qt::LeftButton);
        QTest::mouseClick(d->Command7, Qt::LeftButton);  // the name box still holds "*.bmp"
        QCOMPARE(prompter_->Messages(), QStringList{QStringLiteral(u"ファイルが指定されていません。")});
        QCOMPARE(openedFrom, 0);
        Pick(*d, QStringLiteral("q.bmp"));
        QTest::mouseClick(d->Command7, Qt::LeftButton);
        // OpenedFromBrowser is 255 while the window command runs and 0 again after it returns.
        QCOMPARE(openedFrom, 255);
        QCOMPARE(target, QStringLiteral("q.bmp"));
        // The window also gets the listed names, the picked file's index (1 for q.bmp) and the
        // picture's natural width.
        QCOMPARE(state_->BrowserFileNames, (QStringList{"p.bmp", "q.bmp"}));
        QCOMPARE(state_->BrowserFileIndex, 1);
        QCOMPARE(state_->ImageNaturalWidth, 4);
        QCOMPARE(state_->OpenedFromBrowser, 0);
    }

    void binaryViewOpensThroughItsLauncher()
    {
        WriteFile(Path("empty.bin"), "");
        QString seen;
        // The hook stands in for the binary view in the same way.
        state_->WindowCommands[QStringLiteral("Menu_Kaku_Hx")] = [&](QWidget*) {
            seen = state_->TargetFilePath;
            state_->DumpActionCode = 1;
        };
        auto d = Open(0);
        QVERIFY(d->Command3->isEnabled());
        // A zero-length file is refused with a message titled for the binary view, and the hook is
        // not called.
        d->SelFile->setText(QStringLiteral("empty.bin"));
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(prompter_->Messages(), QStringList{QStringLiteral(u"ファイルサイズが０のため表示できません。")});
        QCOMPARE(prompter_->prompts[0].title, QStringLiteral(u"ﾊﾞｲﾅﾘ表示"));
        QVERIFY(seen.isEmpty());
        d->SelFile->setText(QStringLiteral("a.txt"));
        QTest::mouseClick(d->Command3, Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("a.txt"));
        // After handing a file to the binary view, the dialog is done and hidden.
        QVERIFY(d->Done());
        QVERIFY(!d->isVisible());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every test slot.
QTEST_MAIN(FileIO2Test)
#include "FileIO2Test.moc"
