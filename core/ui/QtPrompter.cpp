/*
 * Puts the program's questions to the user with Qt dialogs: message boxes, text input, file open
 * and save, and the printer setup box. Message and Input go through RunBox. RunBox either runs the
 * box modally or, while a BoxesLeaveWindowsOpen object exists, shows it without blocking, waits in
 * a local event loop, and lists it so that CloseWaiting can reject it. File dialogs use Qt's
 * widget dialog with a rewritten filter list, and a cancel becomes a RuntimeError rather than an
 * empty name.
 */
#include "core/ui/QtPrompter.h"

#include "core/RuntimeError.h"
#include "core/ui/FileDialogColumns.h"
#include "core/ui/PrinterSetupBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>
#include <QTranslator>

namespace kolbran {

namespace {
// Turns the caller's filter string into Qt's "text (patterns);;…" form, writing a pattern list
// such as "*.txt;*.log" as "*.txt *.log". `index` counts from 1: with index 2, the second entry is
// also written to `selected`. An index of 0, or one past the end, leaves `selected` untouched.
QString QtFilter(const QString& filter, int index, QString* selected)
{
    QStringList entries;
    const auto pairs = SplitDialogFilter(filter);
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        QString pattern = pairs[i].second;
        pattern.replace(u';', u' ');
        // A description that already names its pattern ("ﾀﾞﾝﾌﾟ(*.DMP)") is shown once.
        const QString& text = pairs[i].first;
        const QString entry = text.endsWith(u'(' + pattern + u')')
                                  ? text
                                  : text + QStringLiteral(" (") + pattern + u')';
        entries.append(entry);
        if (i + 1 == index)
            *selected = entry;
    }
    return entries.join(QStringLiteral(";;"));
}

QString InitialPath(const FileDialogRequest& r);

// The dialog proposes the caller's name whatever type is chosen: Qt's own habit of giving
// the name the chosen filter's extension would turn "p70.B" into "p70.*".
void KeepProposedName(QFileDialog& dialog, const QString& proposed)
{
    // The lambda holds the dialog by reference. The deferred call below has the dialog as its
    // context, so Qt drops that call if the dialog is destroyed first.
    auto install = [&dialog, proposed] {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without Qt's named file-name field and type combo there is nothing to guard, and the
        // name is left to Qt.
        if (!combo || !edit)
            return;
        if (!proposed.isEmpty() && edit->text() != proposed)
            edit->setText(proposed);
        // The name from before a type change lives on the heap, is shared by both handlers, and is
        // freed together with the name field.
        auto* saved = new QString;
        QObject::connect(edit, &QObject::destroyed, [saved] { delete saved; });
        // The index changes before the dialog's own reaction to the choice, which comes on
        // `activated`; ours is connected after it, so it puts the name back.
        QObject::connect(combo, &QComboBox::currentIndexChanged, edit, [saved, edit] { *saved = edit->text(); });
        QObject::connect(combo, &QComboBox::activated, edit, [saved, edit] {
            if (edit->text() != *saved)
                edit->setText(*saved);
        });
    };
    // Qt builds the dialog's own controls at once, or (with a platform dialog available)
    // only when it is shown.
    if (dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        install();
    else
        QTimer::singleShot(0, &dialog, install);
}

QString RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QString selected;
    const QString filter = QtFilter(request.filter, request.filterIndex, &selected);
    QFileDialog dialog(parent, request.title, request.initialFolder, filter);
    dialog.setObjectName(QStringLiteral("QtPrompterFileDialog"));
    // The non-native dialog has the named child controls that KeepProposedName looks for.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseJapaneseColumns(dialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The program asks its own overwrite question (CheckSaveTarget).
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        // Opening accepts only a file that exists.
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    // After the filter, so that the filter's extension does not replace the caller's.
    if (!request.initialName.isEmpty())
        dialog.selectFile(InitialPath(request));
    if (save)
        KeepProposedName(dialog, QFileInfo(request.initialName).fileName());
    // Cancelling, closing the dialog, or accepting with no file all raise Err::DialogCancelled, so
    // the function returns only a non-empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        throw RuntimeError(Err::DialogCancelled);
    const QString name = dialog.selectedFiles().constFirst();
    if (name.isEmpty())
        throw RuntimeError(Err::DialogCancelled);
    return name;
}

QString InitialPath(const FileDialogRequest& r)
{
    // With no folder, the name is used as it is. Otherwise the two are joined with a slash, so
    // "C:/data" and "p70.B" give "C:/data/p70.B".
    if (r.initialFolder.isEmpty())
        return r.initialName;
    return r.initialFolder + u'/' + r.initialName;
}
}  // namespace

namespace {
// Set only by BoxesLeaveWindowsOpen objects; RunBox reads it each time a box is shown.
bool boxesLeaveWindowsOpen = false;
QList<QPointer<QDialog>> waitingBoxes;  // the boxes shown without blocking, still waiting

// Shows a box and waits for its answer, blocking the other windows or not.
int RunBox(QDialog& box)
{
    if (!BoxesLeaveWindowsOpen::On())
        return box.exec();
    // A non-modal box with its own event loop leaves the owner window's close box working. The
    // entry in waitingBoxes lets CloseWaiting end the wait from there.
    box.setWindowModality(Qt::NonModal);
    QEventLoop wait;
    QObject::connect(&box, &QDialog::finished, &wait, &QEventLoop::quit);
    waitingBoxes.append(&box);
    box.show();
    wait.exec();
    waitingBoxes.removeAll(&box);
    return box.result();
}
}  // namespace

// Remembers the previous setting, so nested objects restore it in reverse order.
BoxesLeaveWindowsOpen::BoxesLeaveWindowsOpen() : was_(boxesLeaveWindowsOpen)
{
    boxesLeaveWindowsOpen = true;
}

BoxesLeaveWindowsOpen::~BoxesLeaveWindowsOpen()
{
    boxesLeaveWindowsOpen = was_;
}

bool BoxesLeaveWindowsOpen::On()
{
    return boxesLeaveWindowsOpen;
}

void BoxesLeaveWindowsOpen::CloseWaiting()
{
    // Works on a copy, since handling a rejection can change the list; boxes already destroyed are
    // null and are skipped.
    for (const QPointer<QDialog>& box : QList<QPointer<QDialog>>(waitingBoxes))
        if (box)
            box->reject();
}

QWidget* QtPrompter::ActiveParent() const
{
    // A modal dialog comes first, then the active window, and only when there is neither, the
    // parent the prompter was given.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return parent_;
}

MsgAnswer QtPrompter::Message(const QString& text, MsgIcon icon, MsgButtons buttons,
                              const QString& title)
{
    QMessageBox box(ActiveParent());
    box.setWindowTitle(title.isEmpty() ? kProgramTitle : title);
    // Windows-style line ends become plain line feeds before the text is shown.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MsgButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    case MsgButtons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    }
    SetJapaneseButtonTexts(box);
    FitTitle(box);
    switch (RunBox(box)) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    // Any other result, such as Cancel, counts as No for a Yes/No box, which has no Cancel button,
    // and as Cancel otherwise.
    default: return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
}

std::optional<QString> QtPrompter::Input(const QString& prompt, const QString& title,
                                         const QString& defaultText)
{
    QInputDialog box(ActiveParent());
    box.setWindowTitle(title.isEmpty() ? kProgramTitle : title);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Normal);
    box.setTextValue(defaultText);
    box.setInputMethodHints(Qt::ImhNone);
    // Anything but OK gives no value, which callers can tell apart from an empty text.
    if (RunBox(box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString QtPrompter::OpenFileName(const FileDialogRequest& request)
{
    return RunFileDialog(ActiveParent(), request, false);
}

QString QtPrompter::SaveFileName(const FileDialogRequest& request)
{
    return RunFileDialog(ActiveParent(), request, true);
}

void FitTitle(QMessageBox& box)
{
    // A message box is as wide as its text; a short text under a longer title would leave
    // the title cut ("用紙サ…：ミリ"). The title bar also holds the window's buttons.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    // The spacer is the title's width in the title-bar font plus 160 pixels for the window's
    // buttons; a 200-pixel title asks for a 360-pixel box.
    const int title = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 160;
    // The spacer takes a new bottom row across every column, so it widens the box without moving
    // its text. A box not laid out on a grid is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void SetJapaneseButtonTexts(QMessageBox& box)
{
    const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {
        {QMessageBox::Ok, u"OK"},           {QMessageBox::Cancel, u"キャンセル"},
        {QMessageBox::Yes, u"はい(&Y)"},    {QMessageBox::No, u"いいえ(&N)"},
        {QMessageBox::Retry, u"再試行(&R)"}, {QMessageBox::Abort, u"中止(&A)"},
        {QMessageBox::Ignore, u"無視(&I)"}};
    // Only the buttons the box has are renamed; the rest of the table is skipped.
    for (const auto& [which, text] : texts)
        if (QAbstractButton* b = box.button(which))
            b->setText(QString::fromUtf16(text));
}

bool InstallQtJapaneseTranslation(QCoreApplication& app)
{
    // The translator belongs to the application once it loads. It is deleted at once when Qt's
    // Japanese base translation is not found in Qt's translations folder.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool QtPrompter::PrinterSetup(PrinterChoice& choice)
{
    // Runs modally through exec(), not RunBox, and changes `choice` only on OK.
    PrinterSetupBox box(choice, ActiveParent());
    if (box.exec() != QDialog::Accepted)
        return false;
    choice = box.Choice();
    return true;
}

}  // namespace kolbran
