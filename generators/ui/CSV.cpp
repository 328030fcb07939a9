/*
 * A modeless window that splits the open document at a chosen delimiter and shows it as a
 * fixed-width table. Choosing a delimiter runs Analyse, which makes a measure pass and then a
 * table pass over every line. Rows are appended to table_ as they are built, while a cancel box
 * shows progress over twice the line count. The run yields to the event loop at each step and
 * stops when cancelled, when a close is asked, or when the document changes; closeEvent defers
 * such a close through RunCloser. On an exception, the rows built so far go to CSV_TEMP.TXT, and
 * OpenCsvWindow brings a running window forward or else replaces any idle one.
 */
#include "generators/ui/CSV.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/EventLoop.h"
#include "core/Guards.h"
#include "core/LostCharacters.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "core/ui/CancelF.h"
#include "generators/CsvTable.h"
#include "generators/ui/CsvTableBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

namespace kolbran {

namespace {

// Index 1, "10.5", is selected and set as the table's size in the constructor; Combo2_Click falls
// back to it.
const QStringList kFontSizes = {QStringLiteral("9.75"), QStringLiteral("10.5"), QStringLiteral("12"),
                                QStringLiteral("13.5"), QStringLiteral("15")};
constexpr int kMinimumWidth = 7365 / 15;  // twips at 15 per pixel

}  // namespace

CSV::CSV(AppState& state, QWidget* parent)
    : ModelessDialog(parent), state_(state),
      closer_(state, this, [&state] { state.CancelRequested = true; })
{
    setObjectName(QStringLiteral("CSV"));
    setWindowTitle(QStringLiteral(u"ＣＳＶ解析機能"));
    // The window is deleted on close, so the close() that OpenCsvWindow calls on an idle window
    // also frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems(CsvDelimiterNames());
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->addItems(kFontSizes);
    Combo2->setCurrentIndex(1);
    // Slots 2 and 3 start empty and receive the column and line counts; the layout puts each
    // beside captions 1 and 0.
    const char* captions[5] = {"データ数", "項目数", "", "", "区切り文字"};
    for (int k = 0; k < 5; ++k) {
        Label2[size_t(k)] = new QLabel(QString::fromUtf8(captions[k]), this);
        Label2[size_t(k)]->setObjectName(QStringLiteral("Label2_%1").arg(k));
    }
    // The table is read from table_ as it is built and as it scrolls: a text box would lay
    // out all of a million-line table at once.
    Text1 = new CsvTableBox(table_, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // A fixed-pitch face, so that the padded columns line up.
    QFont font(QStringLiteral(u"ＭＳ ゴシック"));
    font.setPointSizeF(10.5);
    Text1->setFont(font);
    Command3 = MakeButton("Command3", QStringLiteral(u"変 換"));
    // The convert button stays disabled and has no slot connected.
    Command3->setEnabled(false);
    Command1 = MakeButton("Command1", QStringLiteral(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰする"));
    Command2 = MakeButton("Command2", QStringLiteral(u"閉じる(&X)"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label2[4]);
    top->addWidget(Combo1);
    top->addWidget(Combo2);
    top->addSpacing(12);
    top->addWidget(Label2[1]);
    top->addWidget(Label2[2]);
    top->addSpacing(12);
    top->addWidget(Label2[0]);
    top->addWidget(Label2[3]);
    top->addStretch(1);
    top->addWidget(Command3);
    top->addWidget(Command1);
    top->addWidget(Command2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(Text1, 1);
    setMinimumWidth(kMinimumWidth);
    resize(760, 520);

    connect(Combo1, &QComboBox::activated, this, &CSV::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &CSV::Combo2_Click);
    connect(Command1, &QPushButton::clicked, this, &CSV::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &CSV::close);
}

void CSV::Open()
{
    show();
    // CancelRequested is shared state; clearing it keeps a cancel left over from an earlier run
    // from stopping this one at once.
    state_.CancelRequested = false;
    // A remembered index outside 0..2 falls back to 0.
    const int index = state_.CsvDelimiterIndex >= 0 && state_.CsvDelimiterIndex <= 2 ? state_.CsvDelimiterIndex : 0;
    Combo1->setCurrentIndex(index);
    Combo1_Click(index);
}

void CSV::Combo1_Click(int index)
{
    if (Running())
        return;  // the list is disabled while a run goes on
    Analyse(index);
    // The index is remembered only after the run, and CloseIfAsked then closes a window whose
    // close was put off during it.
    state_.CsvDelimiterIndex = index;
    closer_.CloseIfAsked();
}

void CSV::Analyse(int delimiterIndex)
{
    // The run is given closer_, whose Running() the window reports, and the delimiter list is
    // disabled for its lifetime.
    LongRun run(state_, &closer_);
    run.Disable(Combo1);
    OpenDocument& doc = state_.doc;
    // Snapshots of the document that goOn compares, so that any change to the document stops the
    // run.
    const QString documentName = doc.DocumentName;
    const int displayCode = doc.DisplayCode;
    const qint64 lines = doc.LineCount;
    const quint64 generation = doc.OpenGeneration;  // a rewrite of the document opens it anew
    const qint64 total = 2 * lines;

    CsvLayout layout(CsvDelimiter(delimiterIndex), DetectsTextForm(state_.settings));
    CsvRecordEnd recordEnd;
    const CsvLineSource read = DocumentLineSource(state_, &recordEnd);
    // BeforeLine, when set, runs before each line is read in both passes.
    const CsvLineSource source = [&](qint64 n) {
        if (BeforeLine)
            BeforeLine(n);
        return read(n);
    };
    CancelF wait(state_, this);
    wait.Open();
    // A run stops at its next step when cancelled, when the window is closing, or when the
    // document it reads is closed, replaced, rewritten or shown in another code.
    auto goOn = [&] {
        return !state_.CancelRequested && run.Going() && !closer_.CloseAsked() &&
               doc.DocumentName == documentName && doc.DisplayCode == displayCode &&
               doc.HasFile() && doc.OpenGeneration == generation && doc.LineCount == lines;
    };
    auto step = [&](qint64 position) {
        // Progress is drawn only at multiples of 64 and at the end (e.g. 0, 64, 128 and total),
        // but the event loop is served at every step, so a cancel or close is seen at once.
        if ((position & 63) == 0 || position == total)
            wait.SetProgress(position, total);
        YieldToEventLoop();
        return goOn();
    };

    // If the measure pass stops early, measured is false and no table pass runs, but the labels
    // still show what was measured.
    const bool measured = CsvMeasurePass(layout, lines, source, [&](qint64 n) { return step(n); }, recordEnd);
    Label2[2]->setText(FormatCount(layout.Columns()));
    Label2[3]->setText(FormatCount(lines));

    // The old table is cleared and shown empty before new rows arrive.
    table_.Clear();
    Text1->Refresh();
    CsvTableProgress progress;
    try {
        if (measured)
            CsvTablePass(
                layout, lines, source, [&](qint64 n) { return step(lines + n); },
                [&](const QString& rows) {
                    table_.Append(rows);
                    Text1->Refresh();
                },
                progress, recordEnd);
        wait.Finish();
    } catch (const std::exception& e) {
        wait.Finish();
        // Anything that is not a RuntimeError, bad_alloc included, counts as out of memory, as
        // does a RuntimeError with OutOfMemory.
        const auto* error = dynamic_cast<const RuntimeError*>(&e);
        const bool outOfMemory = !error || error->Number() == Err::OutOfMemory;
        // The rows are saved before the table is trimmed, so the file gets both the kept rows and
        // the pending ones.
        WriteTempFile(progress.pending, layout.DisplayColumns());
        try {
            // Only when out of memory is the shown table cut with KeepLeft; if even that throws,
            // the table is emptied.
            if (outOfMemory)
                table_.KeepLeft(64000);
        } catch (const std::exception&) {
            table_.Clear();
        }
        Text1->Refresh();
        state_.prompter.Message(CsvOutOfMemoryMessage(progress.line), MsgIcon::None,
                                MsgButtons::Ok);
    }
}

void CSV::WriteTempFile(const QString& pending, bool displayColumns)
{
    // The rows built so far and those not yet added, written piece by piece.
    qint64 lost = 0;
    try {
        // The name is relative to the current directory at the time of the failure.
        OutputFile file(QDir::current().filePath(QStringLiteral("CSV_TEMP.TXT")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            ThrowFileError(file, Err::PathFileAccess);
        auto write = [&](const QString& text) {
            const QByteArray bytes = CsvTableBytes(text, displayColumns, &lost);
            if (file.write(bytes) != bytes.size())
                ThrowFileError(file, Err::DeviceIo);
        };
        // Every piece of table_ is written first, then the rows not yet appended, each through the
        // same conversion that counts lost characters.
        table_.ForEachPiece(write);
        write(pending);
        if (!file.commit())
            ThrowFileError(file, Err::DeviceIo);
        if (lost > 0)
            state_.prompter.Message(LostCharactersText(QStringLiteral("CSV_TEMP.TXT"), lost), MsgIcon::Warning);
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 0);
    } catch (const std::bad_alloc&) {
        ReportError(state_, Err::OutOfMemory, 0);
    }
}

void CSV::Combo2_Click(int index)
{
    QFont font = Text1->font();
    // An index outside the list falls back to 10.5 points.
    font.setPointSizeF(kFontSizes.value(index, QStringLiteral("10.5")).toDouble());
    Text1->setFont(font);
}

void CSV::Command1_Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(Text1->toPlainText());
}

void CSV::closeEvent(QCloseEvent* event)
{
    // Outside a run, the close goes on through AcceptClose.
    if (closer_.PutOffClose()) {
        // The run is on the stack below: it stops at its next step and closes the window.
        event->ignore();
        return;
    }
    AcceptClose(event);
}

void OpenCsvWindow(AppState& state, QWidget* mainWindow)
{
    // Each idle CSV window is closed; a running one is brought to the front instead, and no new
    // window is made.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* old = qobject_cast<CSV*>(w)) {
            if (old->Running()) {
                old->raise();
                old->activateWindow();
                return;
            }
            old->close();
        }
    }
    auto* window = new CSV(state, mainWindow);
    window->Open();
}

}  // namespace kolbran
