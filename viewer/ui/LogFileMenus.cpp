// The menu bar, the toolbar and the status bar of the main window.
#include "viewer/ui/LogFile.h"

#include "core/AppState.h"
#include "core/Settings.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace kolbran {

// Appends a captioned action to the menu, gives it the name as its object name and records it in
// items_ under that name. Other code finds menu items through items_ by this name, and the
// toolbar, the recent-file list and the opening handlers all depend on that lookup.
QAction* LogFile::AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    items_.insert(name, action);
    return action;
}

// Only a named separator is recorded in items_. An unnamed one cannot be found again, so any
// separator that later code must show or hide needs a name.
QAction* LogFile::AddSeparator(QMenu* menu, const QString& name)
{
    QAction* action = menu->addSeparator();
    if (!name.isEmpty()) {
        action->setObjectName(name);
        items_.insert(name, action);
    }
    return action;
}

// Must run before BuildToolbar, which reads the tool tips from the captions registered here. Must
// also run before RefreshRecentMenu and the opening handlers, which look items up by the names
// given here.
void LogFile::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // A top menu is registered through its menuAction, so its enabled state can be read by name.
    // Menu_Trans_Opening reads the "Menu_Edit" entry this way.
    auto topMenu = [&](const QString& name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        items_.insert(name, menu->menuAction());
        return menu;
    };

    QMenu* file = topMenu(QStringLiteral("Menu_File"), QStringLiteral(u"ﾌｧｲﾙ(&F)"));
    AddItem(file, QStringLiteral("Menu_File_New"), QStringLiteral(u"新規作成(&N)..."));
    AddItem(file, QStringLiteral("Menu_File_Open"), QStringLiteral(u"ファイルを開く(&O)..."));
    AddItem(file, QStringLiteral("Menu_File_Close"), QStringLiteral(u"ファイルを閉じる(&C)"));
    AddItem(file, QStringLiteral("Menu_File_Save"), QStringLiteral(u"名前を付けて保存(&A)..."));
    AddSeparator(file);
    AddItem(file, QStringLiteral("Menu_File_Print"), QStringLiteral(u"印刷(&P)..."));
    AddSeparator(file);
    AddItem(file, QStringLiteral("Menu_File_Del"), QStringLiteral(u"ファイル削除(&D)"));
    AddSeparator(file);
    // Nine hidden slots, Menu_File_Fe_1 to Menu_File_Fe_9, with placeholder captions &1 to &9.
    // RefreshRecentMenu replaces their text and shows as many as there are recent files.
    for (int k = 1; k <= 9; ++k)
        AddItem(file, QStringLiteral("Menu_File_Fe_%1").arg(k), QStringLiteral("&%1").arg(k))
            ->setVisible(false);
    // Named so RefreshRecentMenu can find it. It stays hidden until the recent-file list asks for
    // it.
    AddSeparator(file, QStringLiteral("Menu_File_E"))->setVisible(false);
    AddItem(file, QStringLiteral("Menu_File_Quit"), QStringLiteral(u"終了(&X)"));

    Menu_Edit = topMenu(QStringLiteral("Menu_Edit"), QStringLiteral(u"編集(&E)"));
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Copy"), QStringLiteral(u"コピー(&C)"));
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Line_0"), QStringLiteral(u"行コピー(&G)..."));
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Line_1"), QStringLiteral(u"行削除(&L)..."));
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Line_4"), QStringLiteral(u"BASE64 ﾃﾞｺｰﾄﾞ(&F)..."));
    AddSeparator(Menu_Edit);
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Edit"), QStringLiteral(u"簡易エディタ(&E)"));
    AddSeparator(Menu_Edit, QStringLiteral("Menu_Sea"));
    AddItem(Menu_Edit, QStringLiteral("Menu_Sea_Sea"), QStringLiteral(u"検索(&K)..."));
    AddItem(Menu_Edit, QStringLiteral("Menu_Sea_Down"), QStringLiteral(u"下方向に検索(&D)"));
    AddItem(Menu_Edit, QStringLiteral("Menu_Sea_Up"), QStringLiteral(u"上方向に検索(&U)"));
    // Ctrl+G: the G key already stays with the text (行コピー's access key), so the shortcut
    // reaches the window from the text as from anywhere else.
    AddItem(Menu_Edit, QStringLiteral("Menu_Edit_Goto"), QStringLiteral(u"行へ移動(&J)..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    AddSeparator(Menu_Edit);
    AddItem(Menu_Edit, QStringLiteral("Menu_Sea_Dump"), QStringLiteral(u"部分バイナリ表示(&B)"));
    // Runs each time the menu opens, so the search directions and the partial dump are enabled
    // from the state at that moment, not from when the menu was built.
    connect(Menu_Edit, &QMenu::aboutToShow, this, &LogFile::Menu_Edit_Opening);

    QMenu* disp = topMenu(QStringLiteral("Menu_Disp"), QStringLiteral(u"ｵﾌﾟｼｮﾝ(&O)"));
    AddItem(disp, QStringLiteral("Menu_Disp_Tool"), QStringLiteral(u"ツールバー(&B)"))->setCheckable(true);
    AddItem(disp, QStringLiteral("Menu_Disp_Memo"), QStringLiteral(u"目盛(&M)"))->setCheckable(true);
    AddItem(disp, QStringLiteral("Menu_Disp_Stat"), QStringLiteral(u"ステータスバー(&U)"))->setCheckable(true);
    AddItem(disp, QStringLiteral("Menu_Disp_Ari"), QStringLiteral(u"行番号表示(&A)"))->setCheckable(true);
    AddSeparator(disp);
    AddItem(disp, QStringLiteral("Menu_Disp_Hyoji"), QStringLiteral(u"属性(&H)..."));
    AddSeparator(disp);
    // A submenu made outside topMenu, so its action is registered by hand in the same way, so it
    // can be looked up by name like the top menus.
    QMenu* codes = disp->addMenu(QStringLiteral(u"文字ｺｰﾄﾞ変換(&N)"));
    codes->setObjectName(QStringLiteral("Menu_Disp_Nippon0"));
    codes->menuAction()->setObjectName(QStringLiteral("Menu_Disp_Nippon0"));
    items_.insert(QStringLiteral("Menu_Disp_Nippon0"), codes->menuAction());
    // Each number becomes the name suffix. For example, code 9 gives "Menu_Disp_Nippon_9". The
    // numbers skip 4 to 8, so code reading these items must use these numbers rather than a count.
    const std::pair<int, const char16_t*> codeItems[] = {
        {0, u"標準(&0)"}, {1, u"日本語１(&1)"}, {2, u"日本語２(&2)"}, {3, u"EBCDIKｺｰﾄﾞ(&3)"}, {9, u"不正ﾃﾞｰﾀ補正(&9)"}};
    // Every code-page item is checkable, but nothing here groups them. Whether only one is checked
    // is left to the code that checks them.
    for (const auto& [code, caption] : codeItems)
        AddItem(codes, QStringLiteral("Menu_Disp_Nippon_%1").arg(code), QString::fromUtf16(caption))
            ->setCheckable(true);
    AddSeparator(disp);
    AddItem(disp, QStringLiteral("Menu_Disp_Nashi"), QStringLiteral(u"自動ｽｸﾛｰﾙ(&S)"))->setCheckable(true);
    // Kept in a local because the item needs both the checkable state and a shortcut.
    QAction* follow = AddItem(disp, QStringLiteral("Menu_Disp_Follow"), QStringLiteral(u"末尾を追跡(&F)"));
    follow->setCheckable(true);
    // Shift+F follows in less; with Ctrl it is no key the text or the other items use.
    follow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    AddSeparator(disp);
    AddItem(disp, QStringLiteral("Menu_Disp_Width"), QStringLiteral(u"画面の幅に合わせる(&W)"));

    Menu_Trans = topMenu(QStringLiteral("Menu_Trans"), QStringLiteral(u"変換(&T)"));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Nif"), QStringLiteral(u"削除行実行(&E)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Eye"), QStringLiteral(u"削除行設定(&S)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_MltEye"), QStringLiteral(u"複数ﾌｧｲﾙ削除行(&T)..."));
    AddSeparator(Menu_Trans);
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Nippon"), QStringLiteral(u"文字ｺｰﾄﾞ変換(&N)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Mm"), QStringLiteral(u"右側の空白を削除(&M)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_By"), QStringLiteral(u"ﾜｰﾄﾞﾗｯﾌﾟ変換(&W)..."));
    AddSeparator(Menu_Trans);
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Bb"), QStringLiteral(u"2ﾊﾞｲﾄ改行へ(&K)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_B1"), QStringLiteral(u"1ﾊﾞｲﾄ改行へ(&L)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_B2"), QStringLiteral(u"改行文字を消す(&Z)..."));
    AddSeparator(Menu_Trans);
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_Byg"), QStringLiteral(u"描画(&B)..."));
    AddSeparator(Menu_Trans);
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_MltNip"), QStringLiteral(u"複数ﾌｧｲﾙ変換(&H)..."));
    AddItem(Menu_Trans, QStringLiteral("Menu_Trans_MltChi"), QStringLiteral(u"複数ﾌｧｲﾙ文字列置換(&C)..."));
    // Enables the multi-file items and the delete-rule items from the state at the moment the menu
    // opens.
    connect(Menu_Trans, &QMenu::aboutToShow, this, &LogFile::Menu_Trans_Opening);

    // Lookups go by name alone, so an item's prefix need not match the menu it sits in;
    // Menu_Trans_Kak sits in this menu.
    QMenu* kaku = topMenu(QStringLiteral("Menu_Kaku"), QStringLiteral(u"拡張機能(&K)"));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Hx"), QStringLiteral(u"ﾊﾞｲﾅﾘ表示(&D)..."));
    AddItem(kaku, QStringLiteral("Menu_Trans_Kak"), QStringLiteral(u"ﾊﾞｲﾅﾘﾌｧｲﾙの復元(&G)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_ByFuku"), QStringLiteral(u"ﾊﾞｲﾅﾘ表示ﾌｧｲﾙ/復元(&H)..."));
    AddSeparator(kaku);
    AddItem(kaku, QStringLiteral("Menu_Kaku_Bit"), QStringLiteral("Bit&Map"));
    AddSeparator(kaku);
    AddItem(kaku, QStringLiteral("Menu_Kaku_Csv"), QStringLiteral("Csv(&C)..."));
    AddSeparator(kaku);
    AddItem(kaku, QStringLiteral("Menu_Kaku_CalF"), QStringLiteral(u"ｶﾚﾝﾀﾞｰ作成(&K)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Album"), QStringLiteral(u"ｱﾙﾊﾞﾑ作成(&L)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Photo"), QStringLiteral(u"画像一覧(&P)..."));
    AddSeparator(kaku);
    AddItem(kaku, QStringLiteral("Menu_Kaku_MltScan"), QStringLiteral(u"複数ﾌｧｲﾙ検索(&S)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_MltPRT"), QStringLiteral(u"複数ﾌｧｲﾙ印刷(&F)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Comp"), QStringLiteral(u"ﾌｧｲﾙ ｺﾝﾍﾟｱ(&M)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Bunketsu"), QStringLiteral(u"分割／結合(&B)..."));
    AddItem(kaku, QStringLiteral("Menu_Kaku_Decode"), QStringLiteral(u"BASE64 (ｴﾝｺｰﾄﾞ/ﾃﾞｺｰﾄﾞ) (&E)..."));

    // Kept as a member so ShowHelpMenuAt can pop the same menu up outside the menu bar.
    Menu_Help = topMenu(QStringLiteral("Menu_Help"), QStringLiteral(u"ﾍﾙﾌﾟ(&H)"));
    AddItem(Menu_Help, QStringLiteral("Menu_H_M_1"), QStringLiteral(u"ﾒﾆｭｰﾊﾞｰの説明(&M)..."));
    AddItem(Menu_Help, QStringLiteral("Menu_H_M_2"), QStringLiteral(u"制限事項(&S)..."));
    AddItem(Menu_Help, QStringLiteral("Menu_H_M_4"), QStringLiteral(u"描画ﾌｧｲﾙの説明(1)(&B)..."));
    AddItem(Menu_Help, QStringLiteral("Menu_H_M_6"), QStringLiteral(u"拡張ﾊﾞｲﾅﾘﾌｧｲﾙの説明(&K)..."));
    AddItem(Menu_Help, QStringLiteral("Menu_H_M_7"), QStringLiteral(u"ｴﾝｺｰﾄﾞ/ﾃﾞｺｰﾄﾞの説明(&E)..."));
    AddSeparator(Menu_Help);
    AddItem(Menu_Help, QStringLiteral("Menu_H_V"), QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報(&V)..."));
}

namespace {

// Some standard icons look the same disabled (the close cross, the print and option
// pictures): the disabled state is drawn here, grey and faint, so a disabled button shows.
QIcon WithGreyDisabledState(const QIcon& icon)
{
    // Starts empty. A size whose pixmap comes back null is skipped, so if no size renders, the
    // result is an empty icon.
    QIcon out;
    // Normal and disabled pixmaps are built at three sizes, and the 16-pixel one matches the
    // toolbar's icon size.
    for (const int side : {16, 24, 32}) {
        const QPixmap normal = icon.pixmap(QSize(side, side));
        if (normal.isNull())
            continue;
        out.addPixmap(normal, QIcon::Normal);
        // Converted to ARGB32 so that each scan line can be read and written as an array of QRgb,
        // one value per pixel.
        QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < grey.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                // Maps grey 0..255 into 128..255, so black becomes 128 and white stays 255 (128 +
                // 255/2 = 255). Alpha keeps two fifths: 255 becomes 102, and transparent stays 0.
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
            }
        }
        out.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    }
    return out;
}

// A tool tip from a menu caption: without the "(&X)" mnemonic and the trailing dots.
QString ToolTipFromCaption(QString caption)
{
    // lastIndexOf cuts only at the final "(&", so earlier parentheses stay. "BASE64
    // (ｴﾝｺｰﾄﾞ/ﾃﾞｺｰﾄﾞ) (&E)..." becomes "BASE64 (ｴﾝｺｰﾄﾞ/ﾃﾞｺｰﾄﾞ)" after trimming. "Bit&Map" has no
    // "(&" and loses only the ampersand, giving "BitMap".
    const qsizetype open = caption.lastIndexOf(QStringLiteral("(&"));
    if (open >= 0)
        caption.truncate(open);
    caption.remove(u'&');
    // Dots are chopped one at a time, so a caption with no mnemonic that ends in "..." still loses
    // all three.
    while (caption.endsWith(u'.'))
        caption.chop(1);
    return caption.trimmed();
}

}  // namespace

// The bar cannot be moved, floated or hidden from its own toggle action. The window's context
// menu, which would offer that toggle, is switched off too, so Menu_Disp_Tool through ToggleBar is
// the way to show or hide it.
void LogFile::BuildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    // key, the menu item whose caption gives the tool tip, the icon.
    struct Button {
        const char* key;
        const char* item;
        QStyle::StandardPixmap icon;
        bool separatorAfter;
    };
    // The key names each button in buttons_, and the item names the menu entry whose caption
    // becomes its tool tip. separatorAfter closes a group of buttons.
    static const Button kButtons[] = {
        {"File_Open", "Menu_File_Open", QStyle::SP_DialogOpenButton, false},
        {"File_Close", "Menu_File_Close", QStyle::SP_DialogCloseButton, false},
        {"File_Print", "Menu_File_Print", QStyle::SP_FileDialogDetailedView, false},
        {"File_Delete", "Menu_File_Del", QStyle::SP_TrashIcon, false},
        {"End", "Menu_File_Quit", QStyle::SP_TitleBarCloseButton, true},
        {"Copy", "Menu_Edit_Copy", QStyle::SP_FileDialogNewFolder, false},
        {"Kiri", "Menu_Edit_Line_1", QStyle::SP_DialogDiscardButton, true},
        {"Sear", "Menu_Sea_Sea", QStyle::SP_FileDialogContentsView, false},
        {"Down", "Menu_Sea_Down", QStyle::SP_ArrowDown, false},
        {"Up", "Menu_Sea_Up", QStyle::SP_ArrowUp, true},
        {"Option", "Menu_Disp_Hyoji", QStyle::SP_FileDialogInfoView, false},
        {"Scroll", "Menu_Disp_Nashi", QStyle::SP_MediaPlay, false},
        {"Kan", "Menu_Edit_Edit", QStyle::SP_FileIcon, true},
        {"Ver", "Menu_H_V", QStyle::SP_MessageBoxInformation, false},
    };
    for (const Button& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        // A missing menu name yields a null pointer from the lookup, and the button then uses its
        // key as its text.
        QAction* item = items_.value(QString::fromLatin1(b.item));
        // The button is its own action, stored in buttons_. It takes only the caption's text from
        // the menu item.
        QAction* button = Toolbar1->addAction(WithGreyDisabledState(style()->standardIcon(b.icon)),
                                              ToolTipFromCaption(item ? item->text() : key));
        button->setObjectName(key);
        // The tool tip is set explicitly from the cleaned text, so it matches the text the button
        // was given.
        button->setToolTip(button->text());
        buttons_.insert(key, button);
        if (b.separatorAfter)
            Toolbar1->addSeparator();
    }
}

void LogFile::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    // Panels 2 to 5 are as wide as the longest texts they show (a million lines, a size of
    // eleven digits); panel 1 takes the width that is left, cutting a long progress text.
    // A text longer still is cut too: the window never widens for it.
    const QString texts[5] = {QString(), QStringLiteral(u"行:"), QStringLiteral(u"列:"),
                              QStringLiteral(u"行数:"), QStringLiteral(u"ｻｲｽﾞ:")};
    for (int i = 0; i < 5; ++i) {
        // Labels are parented to the status bar. Index i holds the panel named Panel(i+1), so the
        // 1-based numbers of SetStatusPanel match the object names.
        panels_[i] = new QLabel(texts[i], StatusBar1);
        panels_[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setTextFormat(Qt::PlainText);
        // An Ignored horizontal policy lets a long text in panel 1 be cut instead of widening the
        // window. A stretch of 1 gives this panel the spare width.
        if (i == 0)
            panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StatusBar1->addPermanentWidget(panels_[i], i == 0 ? 1 : 0);
    }
    const QString widest[5] = {QString(), QStringLiteral(u"行:1,000,000"),
                               QStringLiteral(u"列: 99999"), QStringLiteral(u"行数:1,000,000"),
                               QStringLiteral(u"ｻｲｽﾞ:99,999,999,999")};
    // Starts at 1 because panel 1 has no fixed width; it only stretches.
    for (int i = 1; i < 5; ++i)
        FitStatusPanel(i, widest[i]);
}

// The width is the text's advance plus the left and right contents margins, twice the frame width,
// twice the margin and 8 pixels of slack. A panel only grows: after setFixedWidth its minimum
// equals that width, so a shorter text later leaves it unchanged.
void LogFile::FitStatusPanel(int index, const QString& text)
{
    QLabel* panel = panels_[index];
    const int margins = panel->contentsMargins().left() + panel->contentsMargins().right() +
                        2 * panel->frameWidth() + 2 * panel->margin() + 8;
    const int needed = panel->fontMetrics().horizontalAdvance(text) + margins;
    if (needed > panel->minimumWidth())
        panel->setFixedWidth(needed);
}

void LogFile::SetStatusPanel(int panel, const QString& text)
{
    // Panels are numbered 1 to 5, so panel 2 writes panels_[1]. A number out of range is ignored.
    if (panel < 1 || panel > 5)
        return;
    panels_[panel - 1]->setText(text);
}

QString LogFile::StatusPanel(int panel) const
{
    // A panel number out of range reads as an empty string.
    return panel >= 1 && panel <= 5 ? panels_[panel - 1]->text() : QString();
}

void LogFile::RefreshRecentMenu()
{
    // Needs BuildMenus to have registered all nine slots and Menu_File_E, because each is looked
    // up by name.
    const RecentFileMenu menu = RecentFileMenuItems(state_.settings);
    for (int k = 1; k <= 9; ++k) {
        QAction* item = items_.value(QStringLiteral("Menu_File_Fe_%1").arg(k));
        // With three captions, slots 1 to 3 get their texts and are shown, and 4 to 9 are hidden.
        // Captions beyond the ninth have no slot.
        if (k <= menu.captions.size()) {
            item->setText(menu.captions[k - 1]);
            item->setVisible(true);
        } else {
            item->setVisible(false);
        }
    }
    items_.value(QStringLiteral("Menu_File_E"))->setVisible(menu.separatorVisible);
}

void LogFile::Menu_Edit_Opening()
{
    // Searching down or up repeats the last search, so both need a non-empty search string.
    const bool searched = !state_.SearchString.isEmpty();
    SetItemEnabled(QStringLiteral("Menu_Sea_Down"), searched);
    SetItemEnabled(QStringLiteral("Menu_Sea_Up"), searched);
    SetItemEnabled(QStringLiteral("Menu_Sea_Dump"), Text1Selection().size() > 0);
}

void LogFile::Menu_Trans_Opening()
{
    // The enabled state of the Edit menu stands for an open document. The items that run on the
    // open document need delete rules and a document. The multi-file items need no document open,
    // and Menu_Trans_MltEye also needs rules.
    const bool document = items_.value(QStringLiteral("Menu_Edit"))->isEnabled();
    const bool rules = state_.settings.DeleteRuleCount > 0;
    SetItemEnabled(QStringLiteral("Menu_Trans_Nif"), rules && document);
    SetItemEnabled(QStringLiteral("Menu_Trans_MltEye"), rules && !document);
    SetItemEnabled(QStringLiteral("Menu_Trans_MltNip"), !document);
    SetItemEnabled(QStringLiteral("Menu_Trans_MltChi"), !document);
}

void LogFile::ShowHelpMenuAt(const QPoint& globalPos)
{
    // popup returns at once; the chosen item's action triggers later.
    Menu_Help->popup(globalPos);
}

}  // namespace kolbran
