/*
 * Builds the printer setup dialog from a PrinterChoice and reads the edited choice back. The
 * constructor fills two combo boxes, two radio buttons and four margin spin boxes from the given
 * choice, and makes sure its printer and paper are among the items so that they show as chosen.
 * Choice() then copies the stored choice and overwrites only the fields the box shows. Nothing
 * here prints or checks the printer; the caller decides, after exec(), whether to take Choice().
 */
#include "core/ui/PrinterSetupBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kolbran {

namespace {

// One paper offered in the size list: the Qt page size stored as the item's data, and the text
// shown for it.
struct PaperName {
    QPageSize::PageSizeId id;
    const char16_t* text;
};

// The papers a Japanese office prints on, under the names it gives them.
constexpr PaperName kPapers[] = {
    {QPageSize::A3, u"A3 (297 × 420 mm)"},
    {QPageSize::A4, u"A4 (210 × 297 mm)"},
    {QPageSize::A5, u"A5 (148 × 210 mm)"},
    {QPageSize::A6, u"A6 (105 × 148 mm)"},
    {QPageSize::JisB4, u"B4 (257 × 364 mm)"},
    {QPageSize::JisB5, u"B5 (182 × 257 mm)"},
    {QPageSize::JisB6, u"B6 (128 × 182 mm)"},
    {QPageSize::Postcard, u"はがき (100 × 148 mm)"},
    {QPageSize::Letter, u"レター (8.5 × 11 インチ)"},
    {QPageSize::Legal, u"リーガル (8.5 × 14 インチ)"},
};

// A margin field in millimetres from 0 to 99 with one decimal, stepping by 1 mm. The value is set
// after the range, so a stored margin outside it is clamped: 120 shows as 99.
QDoubleSpinBox* MarginBox(double value, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 99);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

}  // namespace

PrinterSetupBox::PrinterSetupBox(const PrinterChoice& choice, QWidget* parent)
    : QDialog(parent), base_(choice)
{
    setObjectName(QStringLiteral("PrinterSetupBox"));
    setWindowTitle(QStringLiteral(u"プリンタの設定"));

    PrinterList = new QComboBox(this);
    PrinterList->setObjectName(QStringLiteral("PrinterList"));
    // The first item stands for the system's default printer; its data is an empty string, which
    // Choice() hands back as an empty printer name.
    PrinterList->addItem(QStringLiteral(u"通常使うプリンタ"), QString());
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        PrinterList->addItem(name, name);
    // A saved printer that is no longer installed is added under its own name, so the choice shows
    // as it was instead of falling back to another printer.
    if (!choice.PrinterName.isEmpty() && PrinterList->findData(choice.PrinterName) < 0)
        PrinterList->addItem(choice.PrinterName, choice.PrinterName);
    // findData gives -1 when nothing matches; std::max turns that into the first item.
    PrinterList->setCurrentIndex(std::max(0, PrinterList->findData(choice.PrinterName)));
    PrinterList->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    PaperList = new QComboBox(this);
    PaperList->setObjectName(QStringLiteral("PaperList"));
    for (const PaperName& paper : kPapers)
        PaperList->addItem(QString::fromUtf16(paper.text), int(paper.id));
    // A paper outside kPapers is added under Qt's own name for it, so the next line always finds a
    // match and the size is kept on OK.
    if (PaperList->findData(int(choice.Paper)) < 0)
        PaperList->addItem(QPageSize::name(choice.Paper), int(choice.Paper));
    PaperList->setCurrentIndex(PaperList->findData(int(choice.Paper)));
    PaperList->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    Portrait = new QRadioButton(QStringLiteral(u"縦(&O)"), this);
    Portrait->setObjectName(QStringLiteral("Portrait"));
    Landscape = new QRadioButton(QStringLiteral(u"横(&A)"), this);
    Landscape->setObjectName(QStringLiteral("Landscape"));
    (choice.Landscape ? Landscape : Portrait)->setChecked(true);

    MarginLeft = MarginBox(choice.MarginsMm.left(), this);
    MarginLeft->setObjectName(QStringLiteral("MarginLeft"));
    MarginRight = MarginBox(choice.MarginsMm.right(), this);
    MarginRight->setObjectName(QStringLiteral("MarginRight"));
    MarginTop = MarginBox(choice.MarginsMm.top(), this);
    MarginTop->setObjectName(QStringLiteral("MarginTop"));
    MarginBottom = MarginBox(choice.MarginsMm.bottom(), this);
    MarginBottom->setObjectName(QStringLiteral("MarginBottom"));

    auto* printerGroup = new QGroupBox(QStringLiteral(u"プリンタ"), this);
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow(QStringLiteral(u"プリンタ名(&N):"), PrinterList);

    auto* paperGroup = new QGroupBox(QStringLiteral(u"用紙"), this);
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(QStringLiteral(u"サイズ(&Z):"), PaperList);

    auto* orientationGroup = new QGroupBox(QStringLiteral(u"印刷の向き"), this);
    auto* orientationBox = new QVBoxLayout(orientationGroup);
    orientationBox->addWidget(Portrait);
    orientationBox->addWidget(Landscape);

    auto* marginGroup = new QGroupBox(QStringLiteral(u"余白"), this);
    auto* marginGrid = new QGridLayout(marginGroup);
    // Each label is the buddy of its spin box, so its &L, &R, &T or &B shortcut moves the focus to
    // that field.
    const auto label = [this](const char16_t* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf16(text), this);
        l->setBuddy(buddy);
        return l;
    };
    marginGrid->addWidget(label(u"左(&L):", MarginLeft), 0, 0);
    marginGrid->addWidget(MarginLeft, 0, 1);
    marginGrid->addWidget(label(u"右(&R):", MarginRight), 0, 2);
    marginGrid->addWidget(MarginRight, 0, 3);
    marginGrid->addWidget(label(u"上(&T):", MarginTop), 1, 0);
    marginGrid->addWidget(MarginTop, 1, 1);
    marginGrid->addWidget(label(u"下(&B):", MarginBottom), 1, 2);
    marginGrid->addWidget(MarginBottom, 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(orientationGroup);
    lower->addWidget(marginGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addWidget(paperGroup);
    layout->addLayout(lower);
    layout->addWidget(buttons);
    // The dialog keeps the size its contents need and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PrinterChoice PrinterSetupBox::Choice() const
{
    // Starting from the stored choice carries over, unchanged, any fields the box does not show.
    PrinterChoice c = base_;
    c.PrinterName = PrinterList->currentData().toString();
    c.Paper = QPageSize::PageSizeId(PaperList->currentData().toInt());
    c.Landscape = Landscape->isChecked();
    // QMarginsF takes left, top, right, bottom, not the left, right, top, bottom order of the
    // fields above.
    c.MarginsMm = QMarginsF(MarginLeft->value(), MarginTop->value(), MarginRight->value(),
                            MarginBottom->value());
    return c;
}

}  // namespace kolbran
