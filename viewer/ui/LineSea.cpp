/*
 * Edits the delete-line rules in a modal dialog: each rule pairs a key with a line count of 1 to
 * 20. Form_Load reads the stored rules, keeps the usable ones and fills the list. Each item keeps
 * its key and count in two data roles, which RuleDelegate draws as aligned columns and EntryRule
 * reads back. The buttons add an entry from the text box and scroll bar, clear the list, or write
 * every entry to the settings file. A click loads an entry into the editors and a double-click
 * deletes it. Only the write button stores list changes; closing drops them.
 */
#include "viewer/ui/LineSea.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/Settings.h"
#include "viewer/DeleteRules.h"
#include "viewer/Transforms.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kolbran {

namespace {

// Key and count are kept apart from the display text, so an item can be drawn in columns and read
// back without parsing.
constexpr int kRuleRole = Qt::UserRole;
constexpr int kCountRole = Qt::UserRole + 1;

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The widest key the rules hold: 48 bytes, 24 full-width characters.
QString WidestKey()
{
    return QString(24, QChar(0x5168));
}

// A rule drawn as two columns, its key and its count, so that the counts line up whatever
// the key's characters (full-width characters are not two blanks wide in every font).
class RuleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The count column starts here: the widest key's advance plus a 16-pixel gap. The painter and
    // the dialog's minimum width both use it, so the counts always fit.
    static int KeyColumn(const QFontMetrics& metrics)
    {
        return metrics.horizontalAdvance(WidestKey()) + 16;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Items without key data are painted by the default delegate as plain text.
        if (!index.data(kRuleRole).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        // The text is cleared so the style paints only the background, selection and focus, and
        // the two columns are drawn over it by hand.
        row.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
        const QRect area =
            style->subElementRect(QStyle::SE_ItemViewItemText, &row, view).adjusted(2, 0, -2, 0);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const int keyColumn = KeyColumn(option.fontMetrics);
        QRect keyRect = area;
        // The key gets 8 pixels less than the column, leaving a gap before the count; a longer key
        // is cut off with an ellipsis.
        keyRect.setWidth(std::min(area.width(), keyColumn - 8));
        painter->drawText(keyRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(kRuleRole).toString(),
                                                        Qt::ElideRight, keyRect.width()));
        QRect countRect = area;
        // The count always starts one key column from the left, whatever the key's length, which
        // keeps the counts aligned.
        countRect.setLeft(area.left() + keyColumn);
        painter->drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(kCountRole).toString());
        painter->restore();
    }
};

}  // namespace

LineSea::LineSea(AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("LineSea"));
    setWindowTitle(QStringLiteral(u"削除行の設定"));
    setModal(true);

    Label1 = Named(new QLabel(QStringLiteral(u"登録文字列（最大48ﾊﾞｲﾄ）"), this), "Label1");
    Text1 = Named(new QLineEdit(this), "Text1");
    Label2 = Named(new QLabel(QStringLiteral(u"削除行数(1～20)"), this), "Label2");
    HScroll1 = Named(new QScrollBar(Qt::Horizontal, this), "HScroll1");
    // The range matches the 1 to 20 in the label, and a page step of 1 makes a click in the trough
    // move one line.
    HScroll1->setRange(1, 20);
    HScroll1->setPageStep(1);
    Label3 = Named(new QLabel(QStringLiteral("1"), this), "Label3");
    Label3->setMinimumWidth(24);
    List1 = Named(new QListWidget(this), "List1");
    // The monospace hint lets Qt pick another fixed-width font when the named one is not
    // installed.
    QFont fixed(QStringLiteral(u"ＭＳ ゴシック"));
    fixed.setStyleHint(QFont::Monospace);
    List1->setFont(fixed);
    List1->setItemDelegate(new RuleDelegate(List1));
    {
        const QFontMetrics metrics(fixed);
        // The list is at least 460 pixels wide. Otherwise it is the key column, a two-digit count,
        // the scroll bar, both frames and 24 pixels of margin.
        List1->setMinimumWidth(
            std::max(460, RuleDelegate::KeyColumn(metrics) +
                              metrics.horizontalAdvance(QStringLiteral("99")) +
                              List1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                              2 * List1->frameWidth() + 24));
    }
    Command1 = Named(new QPushButton(QStringLiteral(u"設定"), this), "Command1");
    Command3 = Named(new QPushButton(QStringLiteral(u"全削除"), this), "Command3");
    Command4 = Named(new QPushButton(QStringLiteral(u"登録"), this), "Command4");
    Command2 = Named(new QPushButton(QStringLiteral(u"閉じる(&X)"), this), "Command2");
    Label4 = Named(new QLabel(QStringLiteral(u"☆登録文字列で始まる行から削除行数分削除されます。") + u'\n' +
                                  QStringLiteral(u"☆一覧から１行削除するには、削除したい行をﾀﾞﾌﾞﾙｸﾘｯｸする。"),
                              this),
                   "Label4");
    // With auto-default off, none of these buttons becomes the default that Enter presses while
    // the text box has focus.
    for (QPushButton* b : {Command1, Command3, Command4, Command2})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(HScroll1, 1, 1);
    grid->addWidget(Label3, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Command1, Command3, Command4})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Command2);
    auto* middle = new QHBoxLayout;
    middle->addWidget(List1, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(middle, 1);
    layout->addWidget(Label4);

    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { Label3->setText(QString::number(v)); });
    connect(Command1, &QPushButton::clicked, this, &LineSea::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &LineSea::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &LineSea::Command4_Click);
    // Close only accepts the dialog, so list changes made since the last write are not saved.
    connect(Command2, &QPushButton::clicked, this, &QDialog::accept);
    connect(List1, &QListWidget::itemClicked, this, &LineSea::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &LineSea::List1_DblClick);

    Form_Load();
}

void LineSea::Form_Load()
{
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred across the available area and placed one third of the way down.
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 3);
    }
    Text1->clear();
    ViewerSettings& s = state_.settings;
    // A count of zero or less leaves the list empty and never opens the rules file.
    if (s.DeleteRuleCount <= 0)
        return;
    try {
        // The read is limited to the smaller of the stored count and the file's capacity: a count
        // of 30 with room for 12 reads 12.
        const int capacity = DeleteRuleCapacity(s.SettingsPath);
        // Records that could never work (an empty key, a count outside 1..20) come back
        // usable or not at all.
        const QList<DeleteRule> rules =
            UsableRules(ReadDeleteRules(s.SettingsPath, std::min<int>(s.DeleteRuleCount, capacity)));
        for (const DeleteRule& r : rules)
            AddEntry(r);
        // The count becomes the number of rules kept, in memory only; this method does not save
        // it.
        s.DeleteRuleCount = int16_t(rules.size());
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 1);
    }
}

void LineSea::AddEntry(const DeleteRule& rule)
{
    // The item's text is the formatted entry, and the roles carry the fields that EntryRule reads
    // back.
    auto* item = new QListWidgetItem(RuleListEntry(rule), List1);
    item->setData(kRuleRole, rule.key);
    item->setData(kCountRole, int(rule.count));
}

DeleteRule LineSea::EntryRule(const QListWidgetItem* item)
{
    // Items without key data are parsed back from their displayed text.
    if (!item->data(kRuleRole).isValid())
        return RuleFromListEntry(item->text());
    return {item->data(kRuleRole).toString(), int16_t(item->data(kCountRole).toInt())};
}

void LineSea::Command1_Click()
{
    // A key that comes back empty adds nothing. Keys already in the list are not checked, so the
    // same key can appear twice.
    const QString key = StorableRuleKey(Text1->text());
    if (key.isEmpty())
        return;
    // The count comes from the scroll bar, so it is always between 1 and 20.
    AddEntry({key, int16_t(HScroll1->value())});
}

void LineSea::Command3_Click()
{
    // Only the list is cleared; the file keeps its rules until the write button is pressed.
    List1->clear();
}

void LineSea::Command4_Click()
{
    // Rules are collected in list order, which is the order they are written in.
    QList<DeleteRule> rules;
    for (int i = 0; i < List1->count(); ++i)
        rules.append(EntryRule(List1->item(i)));
    ViewerSettings& s = state_.settings;
    try {
        WriteDeleteRules(s.SettingsPath, rules);
        // The count changes only after the rules file was written. If saving the settings fails
        // afterwards, the in-memory count is already updated. Either failure skips the success
        // message.
        s.DeleteRuleCount = int16_t(rules.size());
        // The count goes to the file now too, so that the rules are in force for the
        // headless tools and after a crash.
        SaveSettings(s);
    } catch (const RuntimeError& e) {
        ReportError(state_, e, 0);
        return;
    }
    state_.prompter.Message(QStringLiteral(u"登録しました。"), MsgIcon::None);
}

void LineSea::List1_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    const DeleteRule rule = EntryRule(item);
    Text1->setText(rule.key);
    // A stored count of zero or less leaves the scroll bar where it was. A count above 20 moves
    // the bar to 20, and its change handler then rewrites the label.
    Label3->setText(QString::number(rule.count));
    if (rule.count > 0)
        HScroll1->setValue(std::min<int>(rule.count, 20));
}

void LineSea::List1_DblClick(QListWidgetItem* item)
{
    // Deleting the item removes it from the list at once; the file changes only at the next write.
    delete item;
}

}  // namespace kolbran
