/*
 * Builds and runs the modeless search result list. Form_Load fills results_ through FillResultList
 * while the event loop runs, with the commands disabled; each new entry is shown at once if it
 * lands on screen. A close asked for meanwhile only stops the search and takes effect afterwards.
 * List1 is a window onto entries top_ to top_ + PageRows() - 1: FillPage rewrites its rows from
 * results_, and VScroll1 and the keys move top_ and selected_. Jump, copy and save all read
 * results_, not List1.
 */
#include "viewer/ui/KenIchi.h"

#include "viewer/ui/SearchWindows.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/Twips.h"
#include "viewer/ResultList.h"
#include "viewer/Search.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace kolbran {

namespace {
// Descriptions and patterns alternate, separated by '|'.
const QString kSaveFilter = QStringLiteral(u"ﾃｷｽﾄ文書(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*");

// Scroll bar positions: the first row's entry, scaled down for lists longer than this.
constexpr int64_t kScrollMax = int64_t(1) << 30;

// Drops a single trailing CR LF; a lone CR or LF stays.
QString WithoutCrLf(QString text)
{
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}
}  // namespace

KenIchi::KenIchi(AppState& state, std::unique_ptr<SearchView> view, QWidget* parent)
    : ModelessDialog(parent), state_(state), view_(std::move(view)), results_(NewResultList(state))
{
    setObjectName(QStringLiteral("KenIchi"));
    setWindowTitle(QStringLiteral(u"検索結果一覧"));
    setModal(false);
    // Qt deletes the window once it closes; closeEvent decides when that may happen.
    setAttribute(Qt::WA_DeleteOnClose);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    Label4 = label("Label4", QString());
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setUniformItemSizes(true);
    // List1's own bar stays off, because VScroll1 covers the whole result list, which List1 never
    // holds.
    List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Filtering both List1 (keys) and its viewport (wheel, resize) lets eventFilter steer
    // scrolling over the whole list.
    List1->installEventFilter(this);
    List1->viewport()->installEventFilter(this);
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(0, 0);
    Label1 = label("Label1", QStringLiteral(u"選択された結果の位置："));
    Label2 = label("Label2", QString());
    // Wide enough for a seven-digit line number with separators, so the row does not shift as the
    // number changes.
    Label2->setMinimumWidth(Label2->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000")));
    Label3 = label("Label3", QStringLiteral(u"行目"));
    Command2 = MakeButton("Command2", QStringLiteral(u"表示(&D)"));
    Command3 = MakeButton("Command3", QStringLiteral(u"結果一覧をｸﾘｯﾌﾟﾎﾞｰﾄﾞへｺﾋﾟｰ(&C)"));
    Command4 = MakeButton("Command4", QStringLiteral(u"名前を付けて保存(&A)…"));
    Command1 = MakeButton("Command1", QStringLiteral(u"閉じる(&X)"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label4, 0, 0, 1, 2);
    auto* rows = new QHBoxLayout;
    rows->setSpacing(0);
    rows->addWidget(List1);
    rows->addWidget(VScroll1);
    layout->addLayout(rows, 1, 0, 1, 2);
    auto* position = new QHBoxLayout;
    position->addWidget(Label1);
    position->addWidget(Label2);
    position->addWidget(Label3);
    position->addStretch();
    layout->addLayout(position, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command2, Command3, Command4, Command1})
        buttons->addWidget(b);
    layout->addLayout(buttons, 3, 0, 1, 2);
    resize(640, 360);

    // The position shows the entry the user clicked, never the current row the list sets
    // itself while it is filled.
    connect(List1, &QListWidget::itemClicked, this, &KenIchi::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { ShowResult(selected_); });
    connect(List1, &QListWidget::currentRowChanged, this, &KenIchi::List1_CurrentRowChanged);
    connect(VScroll1, &QScrollBar::valueChanged, this, &KenIchi::VScroll1_Change);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    connect(Command2, &QPushButton::clicked, this, &KenIchi::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &KenIchi::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &KenIchi::Command4_Click);

    // Form_Unload returns to this directory when the window goes.
    savedDirectory_ = QDir::currentPath();
}

void KenIchi::Open()
{
    show();
    // Centred a little to the right, near the bottom of the screen (the frame is known
    // once shown).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize size = frameGeometry().size();
        // For a 1920x1080 screen and a 660x400 frame this gives x = 630 + TwipsToPixels(150) and y
        // = 680 - TwipsToPixels(450).
        move(area.left() + (area.width() - size.width()) / 2 + TwipsToPixels(150),
             area.top() + area.height() - size.height() - TwipsToPixels(450));
    }
    raise();
    // The search runs after the window is shown, so entries appear while it goes on.
    Form_Load();
}

KenIchi::~KenIchi() = default;

void KenIchi::ReportFailure(const QString& where, int number)
{
    // Failures are shown only with debug flags set; otherwise they pass silently.
    if (state_.settings.DebugFlags != 0)
        state_.prompter.Message(where + StrNumber(number) + QStringLiteral(" )"), MsgIcon::Warning);
}

QStringList KenIchi::Entries() const
{
    QStringList texts;
    // Reads every entry in turn, so the time grows with the list.
    for (int64_t i = 0; i < results_->Count(); ++i)
        texts.append(results_->Text(state_, i));
    return texts;
}

int KenIchi::PageRows() const
{
    // The rows that fit whole; a row's height is known once List1 holds one.
    if (rowHeight_ <= 0 && List1->count() > 0)
        rowHeight_ = List1->visualItemRect(List1->item(0)).height();
    // Before any row exists, the font height plus 2 stands in. A viewport 200 high with rows 18
    // high gives 11 rows.
    const int rowHeight = rowHeight_ > 0 ? rowHeight_ : List1->fontMetrics().height() + 2;
    return std::max(1, List1->viewport()->height() / rowHeight);
}

int64_t KenIchi::LastTop() const
{
    // The highest first entry that still fills the page: 100 entries and 11 rows give 89; fewer
    // entries than rows give 0.
    return std::max<int64_t>(0, results_->Count() - PageRows());
}

void KenIchi::UpdateScrollRange()
{
    const int64_t last = LastTop();
    // Blocked so that setting the value does not run VScroll1_Change and refill the page again.
    const QSignalBlocker block(VScroll1);
    VScroll1->setRange(0, int(std::min(last, kScrollMax)));
    VScroll1->setPageStep(std::max(1, PageRows() - 1));
    // Above kScrollMax, positions are scaled: with last = 2^31 and top_ = 2^30, the bar stands at
    // 2^30 * 2^30 / 2^31 = 2^29.
    VScroll1->setValue(
        int(last <= kScrollMax ? top_ : top_ * kScrollMax / std::max<int64_t>(1, last)));
}

void KenIchi::FillPage()
{
    // Clamped here so callers may pass any top_, even one past the end.
    top_ = std::clamp<int64_t>(top_, 0, LastTop());
    const int rows = int(std::min<int64_t>(PageRows(), results_->Count() - top_));
    // While filling_ is set, row changes that List1 makes itself do not count as the user's pick,
    // and resizes do not refill.
    filling_ = true;
    while (List1->count() > rows)
        delete List1->takeItem(List1->count() - 1);
    for (int r = 0; r < rows; ++r) {
        const QString text = results_->ShownText(state_, top_ + r);
        if (r < List1->count())
            List1->item(r)->setText(text);
        else
            List1->addItem(text);
    }
    // The rows are used again for other entries: only the picked entry stays marked.
    List1->clearSelection();
    const int64_t row = selected_ - top_;
    // The picked entry is marked only while it lies on this page; -1 clears the current row.
    List1->setCurrentRow(row >= 0 && row < rows ? int(row) : -1);
    // List1 never scrolls itself: its first row is entry top_.
    List1->verticalScrollBar()->setValue(0);
    filling_ = false;
    UpdateScrollRange();
}

void KenIchi::ScrollToEntry(int64_t i)
{
    // FillPage clamps it: i = 95 with 100 entries and 11 rows gives top_ 89, with entry 95 in row
    // 6.
    top_ = i;
    FillPage();
}

void KenIchi::VScroll1_Change(int value)
{
    const int64_t last = LastTop();
    // The inverse of UpdateScrollRange's scaling: with last = 2^31, position 2^29 gives top_ 2^30.
    top_ = last <= kScrollMax ? value : int64_t(double(value) / double(kScrollMax) * double(last));
    FillPage();
}

void KenIchi::MoveSelection(int64_t to)
{
    if (results_->Count() == 0)
        return;
    // Clamped to the list; then top_ moves just enough to bring the entry on screen. With 10 rows
    // and top_ 0, moving to entry 10 makes top_ 1.
    selected_ = std::clamp<int64_t>(to, 0, results_->Count() - 1);
    if (selected_ < top_)
        top_ = selected_;
    else if (selected_ >= top_ + PageRows())
        top_ = selected_ - PageRows() + 1;
    FillPage();
}

bool KenIchi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        // The keys that move past the rows on screen move over the whole list.
        const auto* key = static_cast<QKeyEvent*>(event);
        // With nothing picked, Up and Down first pick the top entry instead of moving.
        const int64_t at = selected_ >= 0 ? selected_ : top_;
        // A page step keeps one row of the old page in view.
        const int64_t page = std::max(1, PageRows() - 1);
        switch (key->key()) {
        case Qt::Key_Up: MoveSelection(selected_ >= 0 ? at - 1 : at); return true;
        case Qt::Key_Down: MoveSelection(selected_ >= 0 ? at + 1 : at); return true;
        case Qt::Key_PageUp: MoveSelection(at - page); return true;
        case Qt::Key_PageDown: MoveSelection(at + page); return true;
        case Qt::Key_Home: MoveSelection(0); return true;
        case Qt::Key_End: MoveSelection(results_->Count() - 1); return true;
        default: break;
        }
    } else if (watched == List1->viewport()) {
        if (event->type() == QEvent::Wheel) {
            // The wheel goes to VScroll1, which moves over the whole list, since List1 holds only
            // one page.
            QCoreApplication::sendEvent(VScroll1, event);
            return true;
        }
        // A new height changes PageRows, so the rows are rebuilt, except during a fill, which is
        // already setting them.
        if (event->type() == QEvent::Resize && !filling_)
            FillPage();
    }
    return ModelessDialog::eventFilter(watched, event);
}

void KenIchi::ShowNewEntry(const QString& text)
{
    // Rows still free on screen take the entry at once; the scroll bar follows the count
    // now and then.
    const int64_t count = results_->Count();
    // count already includes the new entry, at index count - 1. It is appended only when List1
    // ends just before it and a row is free, e.g. top_ 0, 3 rows shown and count 4; otherwise a
    // later FillPage shows it.
    if (List1->count() == count - 1 - top_ && List1->count() < PageRows()) {
        filling_ = true;
        List1->addItem(WithoutCrLf(text));
        filling_ = false;
    }
    // The range follows every entry while the list is about a page long, then only every 4096
    // entries; Form_Load's final FillPage sets it exactly.
    if (count <= PageRows() + 1 || count % 4096 == 0)
        UpdateScrollRange();
}

void KenIchi::Form_Load()
{
    // Set before the search so that closeEvent defers a close instead of destroying the window
    // under the running search.
    running_ = true;
    SearchResults results;
    {
        // The run lasts for this block; the commands are enabled again when it ends.
        SearchRun run(state_);
        for (QObject* command : {Command2, Command3, Command4})
            run.Disable(command);
        results = FillResultList(state_, *view_, *results_,
                                 [this](LineNumber, const QString& text) { ShowNewEntry(text); });
    }
    running_ = false;
    Label4->setText(results.heading);
    FillPage();
    // A close asked for during the search is carried out now that the search has ended.
    if (closePending_)
        close();
}

void KenIchi::List1_CurrentRowChanged(int row)
{
    // Rows that List1 sets during a fill are ignored.
    if (!filling_ && row >= 0)
        selected_ = top_ + row;
}

void KenIchi::List1_Click()
{
    const int row = List1->currentRow();
    if (row < 0)
        return;
    selected_ = top_ + row;
    // Label2 shows the document line of the clicked entry.
    if (selected_ < results_->Count())
        Label2->setText(FormatCount(results_->Line(selected_)));
}

void KenIchi::ShowResult(int64_t i)
{
    if (i < 0 || i >= results_->Count())
        return;
    // PlaceFoundLine brings the line into the main window, then SelectFromStart selects from
    // there; an error is shown only with debug flags set.
    try {
        PlaceFoundLine(state_, *view_, results_->Line(i));
        SelectFromStart(state_, *view_);
    } catch (const RuntimeError& e) {
        ReportFailure(QStringLiteral("KenIchi Act ! ("), e.Number());
    }
}

void KenIchi::Command2_Click()
{
    List1->setFocus();
    ShowResult(selected_);
}

void KenIchi::Command3_Click()
{
    view_->SetBusyCursor(true);
    QString all;
    // The whole list is joined in memory before it goes to the clipboard.
    ForEachResultChunk(state_, *results_, [&all](const QString& chunk) { all += chunk; });
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(all);
    view_->SetBusyCursor(false);
}

void KenIchi::Command4_Click()
{
    try {
        FileDialogRequest request;
        request.title = QStringLiteral(u"名前を付けて保存");
        request.filter = kSaveFilter;
        const QString path = state_.prompter.SaveFileName(request);
        // A long list is written a chunk at a time. From the second chunk on it is a run:
        // the share shows in status panel 1, and Escape (or closing the list) stops it and
        // leaves the old file as it was. (The overwrite question comes before: Escape
        // answers it as usual.)
        const QString status = view_->StatusText();
        std::optional<SearchRun> run;
        // SaveResultList calls this with the percent done. The first call starts the run and
        // disables the commands. It returns BusyFlag, which closeEvent clears, so false stops the
        // save.
        const auto going = [&](int percent) {
            if (!run) {
                running_ = true;
                run.emplace(state_);
                for (QObject* command : {Command2, Command3, Command4})
                    run->Disable(command);
            }
            view_->SetStatusText(QStringLiteral(u"保存中です。 %1 %（Esc で中止）").arg(percent));
            // Lets Escape and a close request reach the window between chunks.
            YieldToEventLoop();
            return state_.BusyFlag;
        };
        // Runs on every exit, a throw included: ends the run, clears running_ and restores the old
        // status text. It does nothing if going was never called.
        const auto done = qScopeGuard([&] {
            if (!run)
                return;
            run.reset();
            running_ = false;
            view_->SetStatusText(status);
        });
        SaveResultList(state_, path, *results_, going);
    } catch (const RuntimeError& e) {
        // A cancelled dialog ends the command; a failed write is told, nothing is left.
        if (e.Number() != Err::DialogCancelled)
            state_.prompter.Message(e.Description() + QStringLiteral(" (") + StrNumber(e.Number()) +
                                        QStringLiteral(" )"),
                                    MsgIcon::Warning);
    }
    // Closes now if the user asked to while the save ran.
    if (closePending_)
        close();
}

void KenIchi::closeEvent(QCloseEvent* event)
{
    // The list is still being built or saved: it closes once that has stopped.
    if (running_) {
        closePending_ = true;
        state_.BusyFlag = false;  // the search stops at its next step
        event->ignore();
        return;
    }
    Form_Unload();
    AcceptClose(event);
}

void KenIchi::Form_Unload()
{
    // Guarded so the state changes happen only once.
    if (unloaded_)
        return;
    unloaded_ = true;
    // BubunPrt's CloseSearchList reads this flag to know whether a list is open.
    state_.settings.SearchListOpen = false;
    // Returns to the directory that was current when the window was made; a failure is shown only
    // with debug flags set.
    if (QDir::currentPath() != savedDirectory_ && !QDir::setCurrent(savedDirectory_))
        ReportFailure(QStringLiteral("KenIchi Unload ! ("), Err::PathNotFound);
    view_->SetTextDropEnabled(true);
}

}  // namespace kolbran
