/*
 * Runs a non-modal search dialog over a SearchView, sharing the search string, case mode and hit
 * marker with the rest of the viewer through AppState. The constructor builds the controls, wires
 * each button to its handler and ends with Form_Load, which sizes the dialog and sets the check
 * box from SearchCompareMode. Open copies the stored string into the text box and places the
 * window only the first time it is shown. Each search or list button first goes through
 * TakeSearchText, which stores the text and refuses empty input. Closing hands focus back to the
 * view's text and stores the typed string.
 */
#include "viewer/ui/Kensaku.h"

#include "viewer/ui/SearchWindows.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/Twips.h"
#include "viewer/Search.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kolbran {

Kensaku::Kensaku(AppState& state, std::unique_ptr<SearchView> view, std::function<void()> openList,
                 QWidget* parent)
    : ModelessDialog(parent), state_(state), view_(std::move(view)), openList_(std::move(openList))
{
    setObjectName(QStringLiteral("Kensaku"));
    setWindowTitle(QStringLiteral(u"検索"));
    setModal(false);
    // The dialog object is deleted after it closes, so no handler may touch members once it has
    // called close().
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral(u"検索する文字列を入力してください(&S)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label1->setBuddy(Text1);
    Check1 = new QCheckBox(QStringLiteral(u"大文字と小文字を区別しない(&C)"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Command1 = MakeButton("Command1", QStringLiteral(u"下方向に検索(&D)"));
    Command2 = MakeButton("Command2", QStringLiteral(u"上方向に検索(&U)"));
    Command4 = MakeButton("Command4", QStringLiteral(u"一覧作成(&L)"));
    Command3 = MakeButton("Command3", QStringLiteral(u"閉じる(&X)"));
    Command1->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Text1, 1, 0);
    layout->addWidget(Check1, 2, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command4, Command3})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 1, 4, 1);
    layout->setRowStretch(3, 1);
    Text1->setMinimumWidth(260);

    connect(Check1, &QCheckBox::clicked, this, &Kensaku::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &Kensaku::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Kensaku::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Kensaku::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Kensaku::Command4_Click);
    Form_Load();
}

Kensaku::~Kensaku() = default;

void Kensaku::Form_Load()
{
    adjustSize();
    // The box is checked only when SearchCompareMode is exactly 1; every other value leaves it
    // unchecked.
    Check1->setChecked(state_.SearchCompareMode == 1);
}

void Kensaku::Open()
{
    Text1->setText(state_.SearchString);
    // Read before show(), so a dialog that is already open keeps the position the user gave it.
    const bool first = !isVisible();
    show();
    // At the right edge of the screen, centred vertically (the frame is known once shown).
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (first && screen) {
        const QRect area = screen->geometry();
        const QSize size = frameGeometry().size();
        // For a 1920-pixel-wide screen and a 400-pixel frame, the left edge lands at 1520 minus
        // the pixels for 10 twips.
        move(area.left() + area.width() - size.width() - TwipsToPixels(10),
             area.top() + (area.height() - size.height()) / 2);
    }
    raise();
    activateWindow();
}

void Kensaku::Check1_Click()
{
    state_.SearchCompareMode = Check1->isChecked() ? 1 : 0;
}

// Returns true only for non-empty text. For empty text, a SearchHit of -1 is set to 1 and the
// dialog closes; any other value returns focus to the text box. After false the dialog may already
// be deleted, so callers return at once.
bool Kensaku::TakeSearchText()
{
    state_.SearchString = Text1->text();
    if (!state_.SearchString.isEmpty())
        return true;
    if (state_.SearchHit == -1) {
        state_.SearchHit = 1;
        close();
    } else {
        Text1->setFocus();
    }
    return false;
}

void Kensaku::Command1_Click()
{
    if (!TakeSearchText())
        return;
    try {
        // Only the three action buttons are passed to the run, which lives to the end of this
        // block; the close button is left alone.
        SearchRun run(state_);
        for (QObject* command : {Command1, Command2, Command4})
            run.Disable(command);
        // A result of 0 sends focus back to the text box for another try.
        if (DialogSearchDown(state_, *view_) == 0)
            Text1->setFocus();
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
    }
}

void Kensaku::Command2_Click()
{
    if (!TakeSearchText())
        return;
    try {
        SearchRun run(state_);
        for (QObject* command : {Command1, Command2, Command4})
            run.Disable(command);
        if (DialogSearchUp(state_, *view_) == 0)
            Text1->setFocus();
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
    }
}

void Kensaku::Command3_Click()
{
    // SearchHit -1 marks a close through this button; TakeSearchText tests for that value.
    state_.SearchHit = -1;
    close();
}

void Kensaku::Command4_Click()
{
    if (!TakeSearchText())
        return;
    // The dialog is gone once closed: keep what builds the list.
    const std::function<void()> openList = openList_;
    close();
    // An empty callback is skipped, so the button then only closes the dialog.
    if (openList)
        openList();
}

void Kensaku::closeEvent(QCloseEvent* event)
{
    // Only when the dialog is on screen and the view's text is enabled does focus move back and
    // the text get stored.
    if (isVisible() && view_->TextEnabled()) {
        view_->FocusText();
        state_.SearchString = Text1->text();
    }
    AcceptClose(event);
}

}  // namespace kolbran
