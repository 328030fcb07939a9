/*
 * Modal drawing window. On its first show it scans labels and runs the interpreter over a
 * screen-sized DrawingSurface, shown by DrawingPicture inside Area, with scroll bars laid out by
 * hand. After a run it offers either the Matrix animation, ticked by Timer1, or printing and
 * saving, and running_ makes those handlers return while a run is in progress. Closing during a
 * run clears the busy flag and sets closePending_, and the window closes once the run returns. A
 * load error replaces the picture with a text report in Label1.
 */
#include "drawing/ui/Byouga.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/PaintJob.h"
#include "core/RuntimeError.h"
#include "core/ui/PrintDevice.h"
#include "core/ui/QtPrompter.h"
#include "drawing/DrawingOutput.h"
#include "drawing/DrawingSurface.h"
#include "viewer/ViewerHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kolbran {

namespace {

constexpr int kSmallStep = 15;  // pixels

// Falls back to the primary screen, then to 1024x768 when no screen is known.
QSize ScreenSize(const QWidget* w)
{
    const QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

}  // namespace

void DrawingPicture::SetSurface(const DrawingSurface* surface)
{
    surface_ = surface;
    // The widget takes the image's size so LayOut can measure it; null keeps the size and paints
    // white.
    if (surface_ != nullptr)
        resize(surface_->Image().size());
    update();
}

void DrawingPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (surface_ != nullptr)
        p.drawImage(0, 0, surface_->Image());
    else
        p.fillRect(rect(), Qt::white);
}

void DrawingPicture::mousePressEvent(QMouseEvent* event)
{
    // Any mouse button emits Clicked; the event is accepted so it does not go on to Area.
    Q_EMIT Clicked();
    event->accept();
}

Byouga::Byouga(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), host_(dynamic_cast<ViewerHost*>(parent)), interpreter_(state)
{
    setObjectName(QStringLiteral("Byouga"));
    setWindowTitle(QStringLiteral(u"描画"));
    setModal(true);
    BuildMenus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    Area = new QWidget(this);
    Area->setObjectName(QStringLiteral("Area"));
    // Area's resize events reach eventFilter, which lays out the picture and bars again.
    Area->installEventFilter(this);
    layout->addWidget(Area);

    // The children all start hidden; Form_Load shows Picture1 and LayOut decides the bars.
    Picture1 = new DrawingPicture(Area);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->hide();
    Image1 = new QLabel(Area);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    Label1 = new QLabel(Area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->hide();
    HScroll1 = new QScrollBar(Qt::Horizontal, Area);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->hide();
    VScroll1 = new QScrollBar(Qt::Vertical, Area);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->hide();
    for (QScrollBar* bar : {HScroll1, VScroll1}) {
        bar->setSingleStep(kSmallStep);
        connect(bar, &QScrollBar::valueChanged, this, &Byouga::Scrolled);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &Byouga::Timer1_Timer);
    connect(Picture1, &DrawingPicture::Clicked, this, &Byouga::Picture1_Click);

    interpreter_.status = [this](const QString& text) {
        if (host_ != nullptr)
            host_->SetStatusPanel(1, text);
    };
    // The drawing so far is shown at each progress step and while a box waits.
    interpreter_.yield = [this] {
        Picture1->update();
        YieldToEventLoopNow();
    };
    interpreter_.beforeBox = [this] {
        LayOut();
        Picture1->update();
    };
    // In this window, cancelling an Input box ends the run.
    interpreter_.inputCancelEndsRun = true;
    const QSize screen = ScreenSize(this);
    interpreter_.screenSize = screen;
    // Opens at three quarters of the screen: 768 by 576 on a 1024x768 screen.
    resize(screen.width() * 3 / 4, screen.height() * 3 / 4);
}

Byouga::~Byouga() = default;

void Byouga::BuildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Each menu item gets its object name and a triggered handler, and the action is returned for
    // its member.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    M_Gamen = menuBar->addMenu(QStringLiteral(u"画面(&G)"));
    M_Gamen->setObjectName(QStringLiteral("M_Gamen"));
    M_S_Ze = item(M_Gamen, "M_S_Ze", QStringLiteral(u"全面(&Z)"), [this] { M_S_Ze_Click(); });
    M_G_Matrix = item(M_Gamen, "M_G_Matrix", QStringLiteral("&Matrix"), [this] { M_G_Matrix_Click(); });
    M_G_Matrix_Step =
        item(M_Gamen, "M_G_Matrix_Step", QStringLiteral("Matrix_&Step"), [this] { M_G_Matrix_Step_Click(); });
    M_G_Print_1 = item(M_Gamen, "M_G_Print_1", QStringLiteral(u"画面印刷(&P)"), [this] { M_G_Print_Click(1); });
    M_G_Print_2 = item(M_Gamen, "M_G_Print_2", QStringLiteral(u"直接印刷(&D)"), [this] { M_G_Print_Click(2); });
    M_G_Close = item(M_Gamen, "M_G_Close", QStringLiteral(u"閉じる(&C)"), [this] { close(); });
    M_File = menuBar->addMenu(QStringLiteral(u"ﾌｧｲﾙ(&F)"));
    M_File->setObjectName(QStringLiteral("M_File"));
    M_F_Moto = item(M_File, "M_F_Moto", QStringLiteral(u"元の位置(&M)"), [this] { M_F_Moto_Click(); });
    M_F_Up = item(M_File, "M_F_Up", QStringLiteral(u"上へ(&U)"), [this] { M_F_Up_Click(); });
    M_F_Down = item(M_File, "M_F_Down", QStringLiteral(u"下へ(&D)"), [this] { M_F_Down_Click(); });
    M_F_save = item(M_File, "M_F_save", QStringLiteral(u"画像の保存(&S)"), [this] { M_F_save_Click(); });
    Menu_Help_B = menuBar->addMenu(QStringLiteral(u"ﾍﾙﾌﾟ(&H)"));
    Menu_Help_B->setObjectName(QStringLiteral("Menu_Help_B"));
    Menu_H_M1 = item(Menu_Help_B, "Menu_H_M1", QStringLiteral(u"メニューの説明(&B)..."), [this] {
        const QString& br = state_.settings.LineBreak;
        const QStringList lines = {
            QStringLiteral(u"< 全面 >"), QStringLiteral(u"描画ダイアログが最大になる。"),
            QStringLiteral(u"表示領域をクリックすると元のサイズになる。"), QString(),
            QStringLiteral(u"< 画面印刷 >"), QStringLiteral(u"画面上に描画されたそのままを印刷する。"),
            QStringLiteral(u"(一般的に< 直接印刷 >より荒い感じ)"), QString(),
            QStringLiteral(u"< 直接印刷 >"), QStringLiteral(u"印刷する用紙上に描画する。印刷結果は、画面のドット密度とは"),
            QStringLiteral(u"違うため、画面上のものとは多少異なる。(一般的に画面より鮮明)"), QString(),
            QStringLiteral(u"< 画像の保存 >"),
            QStringLiteral(u"描画された図形を画像ファイル(ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ)として保存できる。")};
        state_.prompter.Message(lines.join(br), MsgIcon::Information, MsgButtons::Ok,
                                QStringLiteral(u"メニューの説明"));
    });
    Menu_H_M2 = item(Menu_Help_B, "Menu_H_M2", QStringLiteral(u"< Matrix >の説明(&M)..."), [this] {
        const QStringList lines = {
            QStringLiteral(u"< Matrix >"), QStringLiteral(u"Matrix,[[ｲﾝﾀｰﾊﾞﾙ],[文字数],[列数],[移動幅]]"), QString(),
            QStringLiteral(u"[ｲﾝﾀｰﾊﾞﾙ]：10～1000 (200)小さい数値にすると早くなる。"),
            QStringLiteral(u"[文字数] ： 6～50   (10) 縦表示する文字数"),
            QStringLiteral(u"[列数]   ：40～100  (50) 縦文字列を表示する列数"),
            QStringLiteral(u"[移動幅] ： 1～10   (5)  １回の移動で移動する長さ")};
        state_.prompter.Message(lines.join(state_.settings.LineBreak), MsgIcon::Information, MsgButtons::Ok,
                                QStringLiteral(u"< Matrix >の説明"));
    });
    // The Matrix help stays hidden until a run turns Matrix on.
    Menu_H_M2->setVisible(false);
}

void Byouga::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The load runs once, on the first show, from a zero timer, so it starts after showEvent has
    // returned.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, &Byouga::Form_Load);
    }
}

// Undoes the busy state set by Form_Load: host commands on again, status panel cleared, cursor
// restored. running_ false lets the handlers that check it work again.
void Byouga::EndBusy()
{
    if (host_ != nullptr) {
        host_->SetDocumentCommandsEnabled(true);
        host_->SetStatusPanel(1, QString());
    }
    QApplication::restoreOverrideCursor();
    running_ = false;
}

void Byouga::Form_Load()
{
    // restoreFlag_ starts as the height the frame adds above Area; for a 40-pixel difference it is
    // 40, below 740, so the first picture click calls showNormal.
    restoreFlag_ = float(frameGeometry().height() - Area->height());
    matrixMode_ = false;
    // A fresh surface for each load, sized from this window's screen.
    surface_ = std::make_unique<DrawingSurface>(DefaultPictureSize(ScreenSize(this)));
    Picture1->SetSurface(surface_.get());
    running_ = true;
    // These are disabled during the run and enabled again at the end, whether the run succeeded or
    // failed.
    for (QAction* a : {M_G_Print_1, M_G_Print_2, M_F_save, M_G_Matrix, M_G_Matrix_Step})
        a->setEnabled(false);
    if (host_ != nullptr) {
        host_->SetStatusPanel(1, QStringLiteral(u"描画処理中"));
        host_->SetDocumentCommandsEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the window and busy cursor appear, and lets a close request arrive, before the run.
    YieldToEventLoopNow();
    try {
        // A close during that yield ends the load silently, as an error numbered 0 is never
        // reported.
        if (closePending_)
            throw RuntimeError(0);
        Picture1->show();
        interpreter_.ScanLabels();
        if (host_ != nullptr)
            host_->SetStatusPanel(1, QStringLiteral(u"描画処理中 ＼(^_^)／"));
        YieldToEventLoopNow();
        {
            // The window stays closable while a MsgBox or Input box of the drawing waits.
            BoxesLeaveWindowsOpen boxes;
            interpreter_.RunDrawing(*surface_, false);
        }
        // Matrix is read only after the run: it hides printing, the file menu and the general
        // help; otherwise the Matrix items are hidden and the vertical bar shown.
        matrixMode_ = interpreter_.Matrix().on;
        // Set again so Picture1 is resized and repainted after the run.
        Picture1->SetSurface(surface_.get());
        if (matrixMode_) {
            matrix_.Arm(interpreter_.Matrix());
            M_G_Print_1->setVisible(false);
            M_G_Print_2->setVisible(false);
            M_File->menuAction()->setVisible(false);
            Menu_H_M1->setVisible(false);
            Menu_H_M2->setVisible(true);
        } else {
            VScroll1->show();
            M_G_Matrix->setVisible(false);
            M_G_Matrix_Step->setVisible(false);
        }
        LayOut();
        EndBusy();
    } catch (const RuntimeError& e) {
        // EndBusy runs on the error path too, before the report.
        EndBusy();
        if (e.Number() != 0)
            ShowErrorReport(e, interpreter_.LineCounter());
    }
    for (QAction* a : {M_G_Print_1, M_G_Print_2, M_F_save, M_G_Matrix, M_G_Matrix_Step})
        a->setEnabled(true);
    // Loaded is emitted after every load, failed or not, and a close asked for meanwhile is
    // carried out only now.
    Q_EMIT Loaded();
    if (closePending_)
        close();
}

void Byouga::ShowErrorReport(const RuntimeError& error, LineNumber line)
{
    // The report replaces the picture and both bars; the label keeps an 8-pixel border and is at
    // least 100 by 40 pixels.
    Picture1->hide();
    VScroll1->hide();
    HScroll1->hide();
    Label1->setText(DrawingErrorText(error, line));
    Label1->setGeometry(8, 8, std::max(100, Area->width() - 16), std::max(40, Area->height() - 16));
    Label1->show();
}

bool Byouga::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Area && event->type() == QEvent::Resize)
        LayOut();
    return QDialog::eventFilter(watched, event);
}

// The vertical bar is decided first, using the horizontal bar's current height, then the
// horizontal bar using the vertical bar's width. Maxima are in pixels: a picture 1024 wide in an
// 800-pixel area with a 16-pixel vertical bar gives 1024 - 784 = 240.
void Byouga::LayOut()
{
    const int innerW = Area->width();
    const int innerH = Area->height();
    const QSize pic = Picture1->size();
    const bool shown = !Picture1->isHidden();
    int hb = HScroll1->isHidden() ? 0 : HScroll1->sizeHint().height();
    int vw = 0;
    // A bar appears only while the picture is shown, so after an error report neither bar returns;
    // hiding a bar also resets it to 0.
    if (innerH - hb > pic.height()) {
        VScroll1->hide();
        VScroll1->setValue(0);
    } else if (shown) {
        VScroll1->show();
        vw = VScroll1->sizeHint().width();
    }
    if (innerW - vw > pic.width()) {
        HScroll1->hide();
        HScroll1->setValue(0);
        hb = 0;
    } else if (shown) {
        HScroll1->show();
        hb = HScroll1->sizeHint().height();
        HScroll1->setGeometry(0, innerH - hb, innerW - vw, hb);
        // Pixels over the whole picture: no range cut.
        HScroll1->setMaximum(std::max(0, pic.width() - (innerW - vw)));
        HScroll1->setPageStep(std::max(1, (innerW - vw) / 2));
    }
    if (vw > 0) {
        VScroll1->setGeometry(innerW - vw, 0, vw, innerH);
        // The range adds the horizontal bar's height, so the picture's bottom can scroll clear of
        // it: 1000 tall in 600 with a 16-pixel bar gives 416.
        VScroll1->setMaximum(std::max(0, pic.height() - innerH + hb));
        VScroll1->setPageStep(std::max(1, (innerH - hb) / 2));
    }
    // Moves the picture to match the bar values just set.
    Scrolled();
    if (!Label1->isHidden())
        Label1->setGeometry(8, 8, std::max(100, innerW - 16), std::max(40, innerH - 16));
}

void Byouga::Scrolled()
{
    // The picture moves by minus the bar values; a hidden bar counts as 0.
    const int left = HScroll1->isHidden() ? 0 : -HScroll1->value();
    const int top = VScroll1->isHidden() ? 0 : -VScroll1->value();
    Picture1->move(left, top);
}

void Byouga::M_S_Ze_Click()
{
    // Any value below 740 lets the next picture click restore the normal size.
    restoreFlag_ = 120;
    showMaximized();
}

void Byouga::Picture1_Click()
{
    // Only the first click after maximizing restores; later clicks find 740 and do nothing.
    if (restoreFlag_ < 740) {
        restoreFlag_ = 740;
        showNormal();
    }
}

void Byouga::M_G_Matrix_Click()
{
    // Toggles: a running animation stops, otherwise it starts at matrix_'s interval.
    if (!surface_ || running_)
        return;
    if (Timer1->isActive()) {
        Timer1->stop();
        return;
    }
    matrix_.Start(*surface_);
    Timer1->start(matrix_.Interval());
}

void Byouga::M_G_Matrix_Step_Click()
{
    const std::optional<QString> answer = state_.prompter.Input(
        QStringLiteral(u"インターバルを指定してください。(10～1000)"), QStringLiteral("MATRIX"),
        QString::number(matrix_.Interval()));
    // A cancelled box passes an empty text to MatrixIntervalFromAnswer; a running timer takes the
    // new interval at once.
    matrix_.SetInterval(MatrixIntervalFromAnswer(answer.value_or(QString())));
    if (Timer1->isActive())
        Timer1->setInterval(matrix_.Interval());
}

void Byouga::Timer1_Timer()
{
    // Ticks are dropped while a run is in progress or after close has released the surface.
    if (!surface_ || running_)
        return;
    matrix_.Tick(*surface_);
    Picture1->update();
}

void Byouga::M_G_Print_Click(int index)
{
    // After Ok, index 1 prints the window's image and 2 runs the drawing again onto the page.
    if (running_ || !surface_)
        return;
    const QString text = (index == 1 ? QStringLiteral(u"画面 ") : QStringLiteral(u"直接 ")) + QStringLiteral(u"印刷します！");
    if (state_.prompter.Message(text, MsgIcon::Question, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (index == 1)
            PrintScreen();
        else
            PrintDirect();
    } catch (const RuntimeError& e) {
        // The cursor is restored before the error is reported.
        QApplication::restoreOverrideCursor();
        ReportError(state_, e, 0);
        return;
    }
    QApplication::restoreOverrideCursor();
}

void Byouga::PrintScreen()
{
    // The vertical bar is hidden for the grab so it is not printed, and shown again only while the
    // picture is visible.
    const bool vertical = !VScroll1->isHidden();
    VScroll1->hide();
    const QImage shot = Area->grab().toImage();
    if (vertical && !Picture1->isHidden())
        VScroll1->show();
    std::unique_ptr<PaintJob> page = BeginPrintJob(state_, state_.doc.DocumentName, windowTitle());
    // A null job ends quietly with nothing printed.
    if (!page)
        return;
    {
        QPainter& painter = page->Painter();
        // At 600 dpi each screen pixel becomes 6.25 printer dots.
        const double dots = page->Device().logicalDpiX() / 96.0;  // 15 twips a pixel
        painter.save();
        painter.scale(dots, dots);
        painter.drawImage(0, 0, shot);
        painter.restore();
    }
    page->Commit();
}

void Byouga::PrintDirect()
{
    std::unique_ptr<PaintJob> page = BeginPrintJob(state_, state_.doc.DocumentName, windowTitle());
    if (!page)
        return;
    // running_ makes the other handlers return while the drawing runs again on the printer's page.
    running_ = true;
    PrintOutcome outcome;
    {
        // The surface draws with the job's painter and is destroyed before Commit.
        DrawingSurface surface(page->Device(), page->Painter());
        try {
            outcome.end = interpreter_.RunDrawing(surface, true);
        } catch (const RuntimeError& e) {
            outcome.error = e;
            outcome.errorLine = interpreter_.LineCounter();
        }
    }
    running_ = false;
    // The page so far is printed; then the user learns why it is short.
    page->Commit();
    // Clears the status text the run may have left.
    if (host_ != nullptr)
        host_->SetStatusPanel(1, QString());
    if (outcome.error)
        state_.prompter.Message(DrawingErrorText(*outcome.error, outcome.errorLine), MsgIcon::Critical);
    // A close asked for during the print is carried out after the message.
    if (closePending_)
        close();
}

void Byouga::M_F_Moto_Click()
{
    HScroll1->setValue(0);
    VScroll1->setValue(0);
    Picture1->move(0, 0);
    LayOut();
}

void Byouga::M_F_Up_Click()
{
    // Moves up half the area's height, stopping at 0: from 500 in a 600-pixel area to 200.
    VScroll1->setValue(std::max(0, VScroll1->value() - Area->height() / 2));
    LayOut();
}

void Byouga::M_F_Down_Click()
{
    // Moves down half the area's height, stopping at the bar's maximum.
    VScroll1->setValue(std::min(VScroll1->maximum(), VScroll1->value() + Area->height() / 2));
    LayOut();
}

void Byouga::M_F_save_Click()
{
    if (!surface_ || running_)
        return;
    // The folder current before the dialog is restored afterwards, whether the save succeeded,
    // failed or was cancelled.
    const QString folder = QDir::currentPath();
    FileDialogRequest request;
    request.title = QStringLiteral(u"画像の保存");
    request.filter = QStringLiteral(u"すべてのファイル (*.*)|*.*|ビットマップ ファイル (*.bmp)|*.bmp|");
    // The second filter, bitmap files, is preselected; the picture is saved as BMP whatever name
    // is chosen.
    request.filterIndex = 2;
    request.initialName = QStringLiteral("XXXXXX.BMP");
    request.initialFolder = folder;
    try {
        const QString path = state_.prompter.SaveFileName(request);
        if (!path.isEmpty() && ConfirmDrawingTarget(state_, path))
            SaveDrawingPicture(surface_->Image(), path, "bmp");
    } catch (const RuntimeError& e) {
        // Cancelling the dialog is not reported.
        if (e.Number() != Err::DialogCancelled)
            ReportError(state_, e, 0);
    }
    QDir::setCurrent(folder);
}

// Escape goes through closeEvent like the close box.
void Byouga::reject()
{
    close();
}

void Byouga::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The run stops at its next step; the window closes after it.
        state_.BusyFlag = false;
        closePending_ = true;
        event->ignore();
        return;
    }
    // Outside a run the animation stops and the picture lets go of the surface before it is freed,
    // so no later paint reads it.
    Timer1->stop();
    Picture1->SetSurface(nullptr);
    surface_.reset();
    event->accept();
    QDialog::reject();
}

}  // namespace kolbran
