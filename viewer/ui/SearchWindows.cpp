/*
 * Connects the main window's search and go-to-line commands to the search code. LogFileSearchView
 * presents the LogFile window's Text1 box, scroll bar, caret line and status panel 1 as a
 * SearchView, converting between the box's single-break positions and CR LF screen positions.
 * RegisterSearchWindows stores the commands in AppState, and each command builds a fresh view for
 * the window it is given. A search runs inside a SearchRun, whose application-wide filter turns
 * Escape into a cleared BusyFlag. Kensaku and KenIchi windows are found by object name among the
 * top-level widgets: a Kensaku is reused, while an old KenIchi is closed before a new one is
 * built.
 */
#include "viewer/ui/SearchWindows.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/GoToLine.h"
#include "viewer/Search.h"
#include "viewer/ui/KenIchi.h"
#include "viewer/ui/Kensaku.h"
#include "viewer/ui/LogFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace kolbran {

namespace {

// Both pointers are QPointer, so a deleted window or box reads as null and every method then
// returns an empty value or does nothing.
class LogFileSearchView final : public SearchView {
public:
    // Text1 is looked up once, here, so a box created later is never seen by this view.
    explicit LogFileSearchView(LogFile* window)
        : window_(window), text_(window ? window->findChild<QPlainTextEdit*>(QStringLiteral("Text1")) : nullptr)
    {
    }

    // The text box keeps one break per line end; the screen text has CR LF.
    QString Text() const override
    {
        if (!text_)
            return {};
        QString text = text_->toPlainText();
        // Box text "ab\ncd" (5 characters) becomes "ab\r\ncd" (6), so 'c' sits at screen position
        // 4 but at box position 3.
        text.replace(u'\n', QStringLiteral("\r\n"));
        return text;
    }
    int SelStart() const override { return text_ ? ToScreen(text_->textCursor().selectionStart()) : 0; }
    int SelLength() const override
    {
        if (!text_)
            return 0;
        const QTextCursor c = text_->textCursor();
        // Both ends are converted before subtracting, so a selection grows by one for each line
        // end it covers.
        return ToScreen(c.selectionEnd()) - ToScreen(c.selectionStart());
    }
    void Select(int start, int length) override
    {
        if (!text_)
            return;
        QTextCursor c = text_->textCursor();
        // The anchor goes to start, and KeepAnchor then extends the selection to start + length,
        // with both given in screen positions.
        c.setPosition(ToBox(start));
        c.setPosition(ToBox(start + length), QTextCursor::KeepAnchor);
        text_->setTextCursor(c);
    }
    void SetScrollValue(int value) override
    {
        if (window_)
            window_->SetScrollValue(value);
    }
    void ShowTopLine() override
    {
        if (window_)
            window_->ScrollToTopLine();
    }
    void FocusText() override
    {
        if (!text_)
            return;
        text_->setEnabled(true);
        text_->setFocus();
    }
    bool TextEnabled() const override { return text_ && text_->isEnabled(); }
    void SetTextDropEnabled(bool enabled) override
    {
        if (text_)
            text_->viewport()->setAcceptDrops(enabled);
    }
    LineNumber CaretLine() const override { return window_ ? LineNumber(window_->CaretLine()) : 0; }
    void SetCaretLine(LineNumber line) override
    {
        if (window_)
            window_->GyoDisp(line);
    }
    void SetBusyCursor(bool busy) override
    {
        if (window_)
            window_->SetBusyCursor(busy);
    }
    QString StatusText() const override { return window_ ? window_->StatusPanel(1) : QString(); }
    void ShowSearchProgress(int percent) override
    {
        if (window_)
            window_->SetStatusPanel(1, QStringLiteral(u"検索中です。 %1 %（Esc で中止）").arg(percent));
    }
    void SetStatusText(const QString& text) override
    {
        if (window_)
            window_->SetStatusPanel(1, text);
    }

private:
    // Box position → screen-text position: one more for every line end before it.
    int ToScreen(int box) const
    {
        // Callers check text_ first. For "ab\ncd" with box 3, one break comes before it, so the
        // result is 4.
        const QString plain = text_->toPlainText();
        return box + int(QStringView(plain).left(box).count(u'\n'));
    }
    // Screen-text position → box position: one less for every CR LF before it.
    int ToBox(int screen) const
    {
        // Every character counts except a CR followed by LF. Screen 4 in "ab\r\ncd" skips the CR
        // and gives box 3. Screens 2 and 3 both give 2. A position past the end stops at the
        // text's end.
        const QString text = Text();
        int box = 0;
        for (int i = 0; i < screen && i < text.size(); ++i)
            if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
                ++box;
        return box;
    }

    QPointer<LogFile> window_;
    QPointer<QPlainTextEdit> text_;
};

// The first top-level widget with the name that casts to W is returned. A widget with the same
// name but of another type is passed over.
template <typename W>
W* OpenWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            if (auto* window = qobject_cast<W*>(w))
                return window;
    return nullptr;
}

// Menu commands report their failures like every command of the main window.
template <typename F>
void Guarded(AppState& state, F&& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        // Only RuntimeError is caught here; any other exception leaves the command.
        ReportError(state, e, 1);
    }
}

}  // namespace

SearchRun::SearchRun(AppState& state) : state_(state), run_(state)
{
    // The filter is installed on the whole application, so Escape is caught in any window for as
    // long as this object lives.
    qApp->installEventFilter(this);
}

SearchRun::~SearchRun()
{
    qApp->removeEventFilter(this);
}

bool SearchRun::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is swallowed rather than delivered to its widget while a run is alive; clearing
    // BusyFlag is the cancel signal.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        state_.BusyFlag = false;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<SearchView> MainWindowSearchView(QWidget* mainWindow)
{
    // qobject_cast gives null for a widget that is not a LogFile, and the resulting view then does
    // nothing.
    return std::make_unique<LogFileSearchView>(qobject_cast<LogFile*>(mainWindow));
}

void OpenSearchDialog(AppState& state, QWidget* mainWindow)
{
    // An existing Kensaku is reused as it is, so its view and callback stay bound to the window it
    // was first built for.
    Kensaku* dialog = OpenWindow<Kensaku>(QStringLiteral("Kensaku"));
    if (!dialog) {
        // The callback holds the parent as a QPointer so that a later result list never touches a
        // deleted window. The state is captured by reference and must outlive the dialog.
        QPointer<QWidget> parent(mainWindow);
        dialog = new Kensaku(state, MainWindowSearchView(mainWindow),
                             [&state, parent] { OpenResultList(state, parent); }, mainWindow);
    }
    dialog->Open();
}

void OpenResultList(AppState& state, QWidget* mainWindow)
{
    // An older list is closed rather than reused, so each list gets a fresh view of the current
    // window.
    if (KenIchi* old = OpenWindow<KenIchi>(QStringLiteral("KenIchi")))
        old->close();
    QPointer<KenIchi> list = new KenIchi(state, MainWindowSearchView(mainWindow), mainWindow);
    list->Open();
}

void CloseSearchWindows(AppState& state)
{
    // KenIchi is closed first, then Kensaku. Matching is by name alone, whatever the widget's
    // type.
    for (const char* name : {"KenIchi", "Kensaku"})
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                w->close();
    // SearchListOpen is cleared even when no list was open.
    state.settings.SearchListOpen = false;
}

void RegisterSearchWindows(AppState& state)
{
    // Every stored command captures state by reference, so state must outlive them.
    state.CloseSearchWindows = [&state] { CloseSearchWindows(state); };
    state.WindowCommands[QStringLiteral("Menu_Sea_Sea")] = [&state](QWidget* parent) {
        OpenSearchDialog(state, parent);
    };
    state.WindowCommands[QStringLiteral("Menu_Sea_Down")] = [&state](QWidget* parent) {
        Guarded(state, [&] {
            const auto view = MainWindowSearchView(parent);
            // run is built after view and destroyed before it, so the Escape filter and LongRun
            // end, even on a throw, while the view still exists.
            SearchRun run(state);
            MenuSearchDown(state, *view);
        });
    };
    state.WindowCommands[QStringLiteral("Menu_Sea_Up")] = [&state](QWidget* parent) {
        Guarded(state, [&] {
            const auto view = MainWindowSearchView(parent);
            SearchRun run(state);
            MenuSearchUp(state, *view);
        });
    };
    state.WindowCommands[QStringLiteral("Menu_Edit_Goto")] = [&state](QWidget* parent) {
        Guarded(state, [&] {
            const auto view = MainWindowSearchView(parent);
            // Go-to-line uses a view but no SearchRun, so Escape is not intercepted during it.
            MenuGoToLine(state, *view);
        });
    };
}

}  // namespace kolbran
