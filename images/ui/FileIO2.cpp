/*
 * A modal file dialog for opening a file (mode 0), naming a new empty file (mode 1) or saving the
 * current document under another name (mode 2), with the mode taken from AppState::FileDialogMode
 * when it is built. A stacked widget switches between the file panel (name box, file list, folder
 * and drive lists, type combo, attribute lamps) and an option panel of attribute check boxes, and
 * sits beside Picture2. Navigation works by changing the process's current folder, so a relative
 * name typed in the name box resolves against the folder shown. OK routes to SaveAs or
 * OpenOrCreate. Every way out passes through done(), which stores the view settings once and,
 * unless a command succeeded, puts the starting folder back.
 */
#include "images/ui/FileIO2.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/FileListing.h"
#include "core/Guards.h"
#include "core/OutputFile.h"
#include "core/Settings.h"
#include "core/ui/DriveList.h"
#include "core/ui/FileList.h"
#include "core/ui/FolderList.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kolbran {

namespace {

// The hourglass while a file is read or copied.
class WaitCursor {
public:
    // Pushes the override cursor here and pops it in the destructor, so a throw out of the scope
    // still restores it; copying is deleted so each push has exactly one pop.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Makes a named push button under the parent that never acts as the dialog's default button.
QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the name box (it applies a pattern), never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Sets the object name and hands back the same pointer, so a widget can be created and named in
// one expression.
template <typename W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// host_ is the parent only when it is a ViewerHost, otherwise null, and every later use checks it;
// mode_ is read once here, so later changes to FileDialogMode do not affect an open dialog.
FileIO2::FileIO2(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), host_(dynamic_cast<ViewerHost*>(parent)),
      mode_(state.FileDialogMode)
{
    setObjectName(QStringLiteral("FileIO2"));
    setModal(true);

    // The three build calls come first: the stack and the layout below add the panels they create,
    // and Form_Load fills their widgets.
    BuildFilePanel();
    BuildOptionPanel();
    BuildImagePanel();

    Stack = Named(new QStackedWidget(this), QStringLiteral("Stack"));
    Stack->addWidget(FilOp);
    Stack->addWidget(Picture3);

    auto* top = new QHBoxLayout(this);
    top->addWidget(Picture2);
    top->addWidget(Stack);
    // The window keeps to its panels: narrow with the file panel, wide with both.
    top->setSizeConstraint(QLayout::SetFixedSize);

    Form_Load();
}

// If the dialog is destroyed without ever being closed, the teardown in done() still runs as a
// rejection, so the settings are stored and the folder is restored.
FileIO2::~FileIO2()
{
    if (!unloaded_)
        done(QDialog::Rejected);
}

void FileIO2::BuildFilePanel()
{
    FilOp = Named(new QFrame(this), QStringLiteral("FilOp"));
    auto* grid = new QGridLayout(FilOp);

    SelFile = Named(new QLineEdit(FilOp), QStringLiteral("SelFile"));
    FileSelect = Named(new FileList(FilOp), QStringLiteral("FileSelect"));
    Combo1 = Named(new QComboBox(FilOp), QStringLiteral("Combo1"));
    Label4 = Named(new QLabel(FilOp), QStringLiteral("Label4"));
    SelectDir = Named(new FolderList(FilOp), QStringLiteral("SelectDir"));
    SelectDrive = Named(new DriveList(FilOp), QStringLiteral("SelectDrive"));
    Label6 = Named(new QLabel(FilOp), QStringLiteral("Label6"));
    FileSelect->setFixedSize(220, 250);
    SelectDir->setFixedSize(220, 250);
    Label4->setFixedWidth(220);
    Label6->setMinimumHeight(20);

    // The &-letters with setBuddy give Alt+key shortcuts that move focus to the control beside
    // each caption.
    auto* nameLabel = new QLabel(QStringLiteral(u"ファイル名(&N):"), FilOp);
    nameLabel->setBuddy(SelFile);
    auto* folderLabel = new QLabel(QStringLiteral(u"フォルダ(&D):"), FilOp);
    folderLabel->setBuddy(SelectDir);
    auto* typeLabel = new QLabel(QStringLiteral(u"ファイルの種類(&T):"), FilOp);
    typeLabel->setBuddy(Combo1);
    auto* driveLabel = new QLabel(QStringLiteral(u"ドライブ(&V):"), FilOp);
    driveLabel->setBuddy(SelectDrive);

    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(SelFile, 1, 0);
    grid->addWidget(FileSelect, 2, 0);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(Combo1, 4, 0);
    grid->addWidget(folderLabel, 0, 1);
    grid->addWidget(Label4, 1, 1);
    grid->addWidget(SelectDir, 2, 1);
    grid->addWidget(driveLabel, 3, 1);
    grid->addWidget(SelectDrive, 4, 1);

    Command1 = Button(QStringLiteral(u"了  解"), "Command1", FilOp);
    Command2 = Button(QStringLiteral(u"閉じる(&X)"), "Command2", FilOp);
    Command3 = Button(QStringLiteral(u"ﾊﾞｲﾅﾘ表示"), "Command3", FilOp);
    Command5 = Button(QStringLiteral(u"<< 画像ﾌｧｲﾙ"), "Command5", FilOp);
    Command8 = Button(QStringLiteral(u"ｵﾌﾟｼｮﾝ"), "Command8", FilOp);
    Check1 = Named(new QCheckBox(QStringLiteral(u"保存したﾌｧｲﾙを開く"), FilOp), QStringLiteral("Check1"));
    auto* buttons = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Command8), static_cast<QWidget*>(Check1)})
        buttons->addWidget(w);
    buttons->addStretch();
    // The button column spans rows 0 to 4 of column 2, beside both lists.
    grid->addLayout(buttons, 0, 2, 5, 1);

    // Label6 spans all three columns and holds the picked file's information text.
    grid->addWidget(Label6, 5, 0, 1, 3);
    auto* lamps = new QHBoxLayout;
    const QStringList captions{QStringLiteral(u"ｼｽﾃﾑﾌｧｲﾙ"), QStringLiteral(u"隠しﾌｧｲﾙ"),
                               QStringLiteral(u"読み出し専用"), QStringLiteral(u"ｱｰｶｲﾌﾞ")};
    for (int i = 0; i < 4; ++i) {
        Lamp[i] = Named(new QLabel(FilOp), QStringLiteral("Lamp_%1").arg(i));
        Lamp[i]->setFixedSize(12, 12);
        Label10[i] = Named(new QLabel(captions[i], FilOp), QStringLiteral("Label10_%1").arg(i));
        lamps->addWidget(Lamp[i]);
        lamps->addWidget(Label10[i]);
        lamps->addSpacing(8);
    }
    lamps->addStretch();
    grid->addLayout(lamps, 6, 0, 1, 3);
    // All four lamps start unlit, with an empty attribute set.
    SetLamps({});

    connect(SelectDrive, &DriveList::DriveChanged, this, &FileIO2::SelectDrive_Change);
    connect(SelectDir, &FolderList::PathChanged, this, &FileIO2::SelectDir_Change);
    connect(Combo1, &QComboBox::activated, this, &FileIO2::Combo1_Click);
    connect(SelFile, &QLineEdit::returnPressed, this, &FileIO2::SelFile_Enter);
    connect(FileSelect, &FileList::FilePicked, this, &FileIO2::FileSelect_Click);
    connect(FileSelect, &FileList::FileDoubleClicked, this, &FileIO2::FileSelect_DblClick);
    connect(Command1, &QPushButton::clicked, this, &FileIO2::Command1_Click);
    // Close goes straight to reject(), which reaches done() like any other way of closing.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &FileIO2::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &FileIO2::Command5_Click);
    connect(Command8, &QPushButton::clicked, this, &FileIO2::Command8_Click);
}

// The five boxes keep the order of BrowserAttributeFilter, so index 3 is the hidden-files box that
// Command9 also passes to the folder list.
void FileIO2::BuildOptionPanel()
{
    Picture3 = Named(new QFrame(this), QStringLiteral("Picture3"));
    Picture3->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(Picture3);
    box->addWidget(new QLabel(QStringLiteral(u"表示するファイルの属性"), Picture3));
    const QStringList captions{QStringLiteral(u"通常"), QStringLiteral(u"アーカイブ"),
                               QStringLiteral(u"読み出し専用"), QStringLiteral(u"隠しファイル"),
                               QStringLiteral(u"システム ファイル")};
    for (int i = 0; i < 5; ++i) {
        Check2[i] = Named(new QCheckBox(captions[i], Picture3), QStringLiteral("Check2_%1").arg(i));
        box->addWidget(Check2[i]);
    }
    Command9 = Button(QStringLiteral(u"戻る"), "Command9", Picture3);
    box->addWidget(Command9);
    box->addStretch();
    connect(Command9, &QPushButton::clicked, this, &FileIO2::Command9_Click);
}

void FileIO2::Form_Load()
{
    Stack->setCurrentWidget(FilOp);
    Picture2->hide();
    Label6->clear();
    panelMode_ = 0;

    // The host's timer state is remembered so the error paths can put it back.
    hostTimer_ = host_ != nullptr && host_->Timer1Enabled();
    TraceAppend(state_, QStringLiteral("FileIO (") + QString::number(mode_) + QStringLiteral(" )"));

    // startFolder_ is what done() restores on cancel and what SaveAs resolves the document's name
    // against.
    startFolder_ = QDir::currentPath();
    SelectDrive->SetDrives();
    SelectDir->SetPath(startFolder_);
    SelectDrive->SetDriveOf(startFolder_);
    FileSelect->SetFolder(startFolder_);
    Label4->setText(ToNativeSeparators(SelectDir->Path()));

    Combo1->addItems(FilePanelTypes());
    const int type = LimitTypeIndex(state_.settings.BrowserViewMode, Combo1->count());
    Combo1->setCurrentIndex(type);
    FileSelect->SetPattern(Combo1->currentText());
    // The name box keeps the document's name, ready to be typed over.
    SelFile->setText(state_.doc.DocumentName);
    SelFile->selectAll();

    // The check boxes mirror the same five stored values the filter is built from; the folder list
    // shows hidden folders only when the filter includes hidden files.
    const AttributeFilter filter = AttributeFilterFromSettings(state_.settings.BrowserAttributeFilter);
    for (int i = 0; i < 5; ++i)
        Check2[i]->setChecked(state_.settings.BrowserAttributeFilter[i] != 0);
    FileSelect->SetFilter(filter);
    SelectDir->SetShowHidden(filter.hidden);

    // Binary view, the image-file button and options exist only when opening; the open-after-save
    // box only when saving.
    const bool openMode = mode_ == 0;
    Command3->setVisible(openMode);
    Command5->setVisible(openMode);
    Command8->setVisible(openMode);
    Check1->setVisible(mode_ == 2);
    if (mode_ == 0) {
        setWindowTitle(QStringLiteral(u"ファイルを開く"));
    } else {
        setWindowTitle(mode_ == 1 ? QStringLiteral(u"新規ファイル名")
                                  : QStringLiteral(u"ファイル名を付けて保存"));
        // In the naming modes the file list gets a grey background, since it only serves for
        // picking a name.
        QPalette p = FileSelect->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        FileSelect->setPalette(p);
        Check1->setChecked(state_.settings.BrowserFlag == 1);
    }
    // Each button is enabled only when WindowCommands holds the command it launches.
    Command3->setEnabled(state_.WindowCommands.count(QStringLiteral("Menu_Kaku_Hx")) > 0);
    Command7->setEnabled(state_.WindowCommands.count(QStringLiteral("Menu_Kaku_Bit")) > 0);

    {
        // The blocker keeps filling the zoom combo and choosing "1.0" from firing its handlers;
        // zoom_ is set directly below instead.
        const QSignalBlocker block(Combo2);
        Combo2->addItems(ZoomEntries());
        Combo2->setCurrentText(QStringLiteral("1.0"));
    }
    zoom_ = 1.0f;
    lastColour_ = 0;
    SelFile->setFocus();
}

void FileIO2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // One third of the spare width from the left, centred vertically.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        move(area.left() + (area.width() - size.width()) / 3,
             area.top() + (area.height() - size.height()) / 2);
    }
}

void FileIO2::done(int result)
{
    // unloaded_ makes the teardown run once, whether done() is reached from a button, a close or
    // the destructor.
    if (!unloaded_) {
        unloaded_ = true;
        state_.BusyFlag = false;
        // The file type index is stored only while the file panel mode is showing, clamped to 0
        // when the combo has no current item.
        if (panelMode_ == 0)
            state_.settings.BrowserViewMode = int16_t(std::max(0, Combo1->currentIndex()));
        FileSelect->clear();
        SelectDir->clear();
        ClearPreview();
        // done_ is set only by a successful open, save or binary view; otherwise the dialog leaves
        // no trace of its browsing in the current folder or TraceText.
        if (!done_) {
            // Without OK the current folder is put back.
            QDir::setCurrent(startFolder_);
            state_.TraceText.clear();
        }
    }
    QDialog::done(result);
}

// --- navigation ---

void FileIO2::SelectDrive_Change(const QString& root)
{
    const QDir dir(root);
    // A drive that does not exist, cannot be read or cannot be entered is refused, and the drive
    // list goes back to the drive of the folder still shown.
    if (!dir.exists() || !dir.isReadable() || !QDir::setCurrent(root)) {
        state_.prompter.Message(ErrorDescription(Err::DiskNotReady), MsgIcon::Warning);
        SelectDrive->SetDriveOf(SelectDir->Path());
        return;
    }
    // The folder change is driven with the path as the folder list holds it after SetPath.
    SelectDir->SetPath(root);
    SelectDir_Change(SelectDir->Path());
}

void FileIO2::SelectDir_Change(const QString& folder)
{
    // The current folder is changed first; if that fails nothing else moves, and the folder list
    // is put back on the folder that is still current.
    if (!QDir::setCurrent(folder)) {
        // A folder the user may not enter: stay where the names still resolve.
        state_.prompter.Message(ErrorDescription(Err::PathNotFound), MsgIcon::Warning);
        SelectDir->SetPath(QDir::currentPath());
        return;
    }
    FileSelect->SetFolder(folder);
    Label4->setText(ToNativeSeparators(folder));
    SelectDrive->SetDriveOf(folder);
}

void FileIO2::Combo1_Click(int index)
{
    // activated can report -1 when there is no item; that is ignored.
    if (index < 0)
        return;
    ApplyFileType(Combo1->itemText(index));
}

void FileIO2::ApplyFileType(const QString& pattern)
{
    // The pattern also goes into the name box, and the info text and lamps are cleared because no
    // file is picked any more.
    SelFile->setText(pattern);
    FileSelect->SetPattern(pattern);
    Label6->clear();
    SetLamps({});
    if (panelMode_ == 1)
        ClearPreview();
}

void FileIO2::SelFile_Enter()
{
    // Enter applies whatever is typed as the list's pattern, for example "*.txt".
    FileSelect->SetPattern(SelFile->text());
}

void FileIO2::SetLamps(const FileAttributes& a)
{
    // The lamp order is system, hidden, read-only, archive, matching the Label10 captions.
    const std::array<bool, 4> lit{a.system, a.hidden, a.readOnly, a.archive};
    for (int i = 0; i < 4; ++i) {
        // The lit state is kept as a widget property alongside the colour.
        Lamp[i]->setProperty("lit", lit[i]);
        Lamp[i]->setStyleSheet(lit[i] ? QStringLiteral("background-color: rgb(255,0,0); border: 1px solid gray;")
                                      : QStringLiteral("background-color: rgb(64,64,64); border: 1px solid gray;"));
    }
}

void FileIO2::FileSelect_Click(const FileEntry& entry)
{
    SelFile->setText(entry.name);
    // The entry is read again from disk, and its attributes are used if the file still exists;
    // otherwise the list's own entry is shown.
    const FileEntry now = ReadFileEntry(JoinPath(FileSelect->Folder(), entry.name));
    Label6->setText(FileInfoText(now.attributes.exists ? now : entry));
    SetLamps(now.attributes.exists ? now.attributes : entry.attributes);
    if (panelMode_ == 1)
        PreviewPicked(entry.name);
}

void FileIO2::FileSelect_DblClick(const FileEntry&)
{
    // A double-click acts as OK only while the file panel mode is showing.
    if (panelMode_ == 0)
        Command1_Click();
}

// --- OK ---

void FileIO2::Command1_Click()
{
    const QString name = SelFile->text();
    // An empty name does nothing, and a name with * is a pattern for Enter, not a file.
    if (name.isEmpty() || name.contains(u'*'))
        return;
    if (mode_ == 2)
        SaveAs(name);
    else
        OpenOrCreate(name);
}

void FileIO2::OpenOrCreate(const QString& name)
{
    // A new file must not exist yet; for opening, the dialog stops whenever CheckFileExists
    // returns true.
    if (mode_ == 1) {
        if (GetFileAttributes(name).exists) {
            state_.prompter.Message(QStringLiteral(u"「") + name +
                                        QStringLiteral(u"」この名称のﾌｧｲﾙまたはﾌｫﾙﾀﾞは既に存在します。"),
                                    MsgIcon::Warning);
            return;
        }
    } else if (CheckFileExists(state_, name)) {
        return;
    }
    // The current document's file is released before anything is opened or created.
    state_.doc.File.reset();
    try {
        {
            // The cursor lives in this inner block, so it is restored before the panel is enabled
            // again and also when a throw leaves the block; BusyFlag is cleared again in done().
            WaitCursor wait;
            if (mode_ == 0) {
                FilOp->setEnabled(false);
                state_.BusyFlag = true;
            } else {
                // The new document is an empty file of that name; never one that appeared meanwhile.
                QFile file(FromNativeSeparators(name));
                // NewOnly makes the open fail if a file of that name has appeared since the check
                // above.
                if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    ThrowFileError(file, Err::PathFileAccess);
                file.close();
            }
            OpenInViewer(name);
        }
        FilOp->setEnabled(true);
        // With no file after the open, the dialog stays up so the user can pick again.
        if (!state_.doc.HasFile())
            return;  // the loader told the user why
        done_ = true;
        accept();
    } catch (const RuntimeError& e) {
        TraceAppend(state_, QStringLiteral(u"!!了解!!"));
        FilOp->setEnabled(true);
        if (host_)
            host_->SetTimer1Enabled(hostTimer_);
        state_.doc.DocumentName = name;
        ReportError(state_, e, 1);
        ResetViewer();
    }
}

void FileIO2::OpenInViewer(const QString& name)
{
    // The main window's own open (loader, recent list, first screen) when it offers one.
    if (state_.OpenInViewer) {
        state_.OpenInViewer(name);
        return;
    }
    ViewerHost quiet;
    ViewerHost& host = host_ != nullptr ? *host_ : quiet;
    PrOpen(state_, host, name);
    if (!state_.doc.HasFile())
        return;
    // A failure to update the recent list is reported with code 0 and not rethrown, so the open
    // still counts as done.
    try {
        AddRecentFile(state_, QString());
    } catch (const RuntimeError& e) {
        // The document is open; only the recent list could not be written.
        ReportError(state_, e, 0);
    }
    host.DrawScreen();
}

void FileIO2::ResetViewer()
{
    // Without a host, the document fields are cleared here directly.
    if (host_) {
        host_->ResetToNoDocument(false);
        return;
    }
    state_.doc.File.reset();
    state_.doc.DocumentName.clear();
    state_.doc.LineCount = 0;
    state_.doc.LineBuffer.clear();
}

// Copies the current document's file to the typed name in the current folder.
void FileIO2::SaveAs(const QString& name)
{
    const QString documentName = state_.doc.DocumentName;
    if (documentName.isEmpty())
        return;
    // For example, opened in C:\docs on "a.txt" and navigated to D:\out with "b.txt" typed: the
    // source is C:\docs\a.txt and the target D:\out\b.txt.
    const QString source = QDir(startFolder_).absoluteFilePath(FromNativeSeparators(documentName));
    const QString target = QDir::current().absoluteFilePath(FromNativeSeparators(name));
    // Asked before the save guard, whose overwrite question would delete the document itself.
    if (SamePath(source, target)) {
        state_.prompter.Message(QStringLiteral(u"同名のファイル名は指定できません。"), MsgIcon::Critical);
        return;
    }
    try {
        if (CheckSaveTarget(state_, name) != SaveTarget::Allowed)
            return;
    } catch (const RuntimeError& e) {
        // The guard failed before anything was touched: the document stays shown.
        const QString documentName = state_.doc.DocumentName;
        // DocumentName is swapped to the target only while the error is reported, then put back.
        state_.doc.DocumentName = name;
        ReportError(state_, e, 0);
        state_.doc.DocumentName = documentName;
        return;
    }
    try {
        // The file is released before the copy; both success branches open one again, and the
        // catch resets the viewer.
        state_.doc.File.reset();
        WaitCursor wait;
        // The check box is stored before the copy, and the branch below depends on it.
        state_.settings.BrowserFlag = Check1->isChecked() ? 1 : 0;
        // The copy is written beside the target and takes its name when complete: an
        // existing file the user agreed to overwrite stays whole until then.
        QFile from(source);
        if (!from.open(QIODevice::ReadOnly))
            ThrowFileError(from, Err::PathFileAccess);
        OutputFile to(target);
        if (!to.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            ThrowFileError(to, Err::PathFileAccess);
        QByteArray block;
        // The copy goes in 1 MiB blocks, and a short write counts as a full disk.
        while (!(block = from.read(1 << 20)).isEmpty())
            if (to.write(block) != block.size())
                ThrowFileError(to, Err::DiskFull);
        // read() returns empty both at the end and on failure, so error() tells them apart.
        if (from.error() != QFileDevice::NoError)
            ThrowFileError(from, Err::DeviceIo);
        from.close();
        if (!to.commit())
            ThrowFileError(to, Err::DiskFull);
        // With the box ticked, the document becomes the copy; otherwise the starting folder is
        // restored and the original file is opened again.
        if (state_.settings.BrowserFlag == 1) {
            state_.doc.File = OpenFile(target, QIODevice::ReadOnly);
            state_.doc.DocumentName = name;
            state_.doc.FileTimestamp = QFileInfo(target).lastModified();
            // Only the caption changes: the copy holds the same lines at the same places.
            if (parentWidget())
                parentWidget()->window()->setWindowTitle(
                    name + QStringLiteral(" (") +
                    FormatFileTimestamp(state_.doc.FileTimestamp) +
                    QStringLiteral(")"));
        } else {
            QDir::setCurrent(startFolder_);
            state_.doc.File = OpenFile(source, QIODevice::ReadOnly);
        }
        done_ = true;
        accept();
    } catch (const RuntimeError& e) {
        TraceAppend(state_, QStringLiteral(u"!!了解!!"));
        if (host_)
            host_->SetTimer1Enabled(hostTimer_);
        state_.doc.DocumentName = name;
        ReportError(state_, e, 0);
        ResetViewer();
    }
}

// --- binary view and options ---

void FileIO2::Command3_Click()
{
    // Binary view of the named file through the Menu_Kaku_Hx command in WindowCommands, which
    // reads the name from TargetFilePath.
    TraceAppend(state_, QStringLiteral("->Command3"));
    const QString name = SelFile->text();
    if (name.isEmpty() || name.contains(u'*')) {
        state_.TargetFilePath.clear();
        return;
    }
    state_.TargetFilePath = name;
    const auto launcher = state_.WindowCommands.find(QStringLiteral("Menu_Kaku_Hx"));
    if (launcher == state_.WindowCommands.end() || CheckFileExists(state_, name))
        return;
    try {
        // A zero-length file is refused with a message.
        if (QFileInfo(FromNativeSeparators(name)).size() == 0) {
            state_.prompter.Message(QStringLiteral(u"ファイルサイズが０のため表示できません。"),
                                    MsgIcon::Warning, MsgButtons::Ok, QStringLiteral(u"ﾊﾞｲﾅﾘ表示"));
            return;
        }
        // DumpActionCode is reset first; the dialog closes with OK only if the launched window
        // sets it to 1 or 2.
        state_.DumpActionCode = 0;
        launcher->second(this);
        // The list is read again so it shows the folder as it is after the binary view.
        FileSelect->Refresh();
        if (state_.DumpActionCode == 1 || state_.DumpActionCode == 2) {
            done_ = true;
            accept();
        }
    } catch (const RuntimeError& e) {
        const QString documentName = state_.doc.DocumentName;
        state_.doc.DocumentName = name;
        ReportError(state_, e, 1);
        state_.doc.DocumentName = documentName;
    }
}

void FileIO2::Command8_Click()
{
    // The boxes show the file list's filter as it stands, not the stored settings.
    const std::array<int16_t, 5> boxes = AttributeFilterToSettings(FileSelect->Filter());
    for (int i = 0; i < 5; ++i)
        Check2[i]->setChecked(boxes[i] != 0);
    Stack->setCurrentWidget(Picture3);
}

void FileIO2::Command9_Click()
{
    // The boxes become the list's filter and the stored settings, and box 3 (hidden files) also
    // decides whether hidden folders are listed.
    std::array<int16_t, 5> boxes{};
    for (int i = 0; i < 5; ++i)
        boxes[i] = Check2[i]->isChecked() ? 1 : 0;
    FileSelect->SetFilter(AttributeFilterFromSettings(boxes));
    SelectDir->SetShowHidden(boxes[3] != 0);
    state_.settings.BrowserAttributeFilter = boxes;
    Stack->setCurrentWidget(FilOp);
}

}  // namespace kolbran
