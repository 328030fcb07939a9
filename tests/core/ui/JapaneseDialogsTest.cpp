// The dialogs Qt lends the program, as a Japanese user meets them: the printer setup box
// (a setup box: nothing in it prints), the file dialog's columns, and scroll bars whose
// handle reads as the handle.
#include "core/ui/FileDialogColumns.h"
#include "core/ui/PrinterSetupBox.h"
#include "core/ui/ProgramStyle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kolbran;

namespace {

// Every text a user reads in `w`: labels, buttons, group titles, list entries.
QStringList VisibleTexts(const QWidget* w)
{
    // Starts with the window title, then adds every button, label and group title. Combo entries
    // and line edit contents are not gathered.
    QStringList texts{w->windowTitle()};
    for (const auto* b : w->findChildren<QAbstractButton*>())
        texts << b->text();
    for (const auto* l : w->findChildren<QLabel*>())
        texts << l->text();
    for (const auto* g : w->findChildren<QGroupBox*>())
        texts << g->title();
    return texts;
}

// qGray's weighted gray level, 0 for black to 255 for white.
int Lightness(QRgb c)
{
    return qGray(c);
}

}  // namespace

class JapaneseDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void PrinterSetupBoxSetsUpAndPrintsNothing()
    {
        // A choice with landscape, B5, uneven margins and a PDF resolution of 600, so each field
        // can be told apart when it comes back.
        PrinterChoice choice;
        choice.Landscape = true;
        choice.Paper = QPageSize::B5;  // not in the box's own list: kept as an entry
        choice.MarginsMm = QMarginsF(10, 20, 5, 7);
        choice.PdfResolution = 600;
        PrinterSetupBox box(choice);
        // No QPrintDialog is built inside the box.
        QVERIFY(box.findChildren<QPrintDialog*>().isEmpty());
        const QStringList texts = VisibleTexts(&box);
        // 印 may appear only within 印刷の向き. No text may hold three Latin letters in a row, except
        // "OK"; "PDF" would fail this check.
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(u'印') || text.contains(QStringLiteral(u"印刷の向き")),
                     qPrintable(text));
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))) ||
                         text == QLatin1String("OK"),
                     qPrintable(text));
        }
        // At most five line edits: room for the margin fields and none for a file path.
        QVERIFY(box.findChildren<QLineEdit*>().size() <= 5);  // the margins' and nothing for a file
        // The box shows the choice it was given.
        QVERIFY(box.Landscape->isChecked());
        QCOMPARE(box.MarginLeft->value(), 10.0);
        QCOMPARE(box.MarginTop->value(), 20.0);
        QCOMPARE(box.MarginRight->value(), 5.0);
        QCOMPARE(box.MarginBottom->value(), 7.0);
        QCOMPARE(box.PaperList->currentData().toInt(), int(QPageSize::B5));
        // The printer entry selected for an empty PrinterName carries empty data.
        QCOMPARE(box.PrinterList->currentData().toString(), QString());
        // What is changed in it comes back; what it does not show stays.
        box.Portrait->setChecked(true);
        box.MarginLeft->setValue(15);
        box.MarginBottom->setValue(0);
        box.PaperList->setCurrentIndex(box.PaperList->findData(int(QPageSize::A5)));
        const PrinterChoice after = box.Choice();
        QVERIFY(!after.Landscape);
        QCOMPARE(after.MarginsMm, QMarginsF(15, 20, 5, 0));
        QCOMPARE(after.Paper, QPageSize::A5);
        QCOMPARE(after.PdfResolution, 600);
        QCOMPARE(after.PrinterName, QString());
    }

    void FileDialogColumnsAreJapanese()
    {
        // Sizes round up to whole KB with comma grouping: 0 gives 0 KB, 1 and 1024 give 1 KB, and
        // 1025 gives 2 KB. 5,000,000 / 1024 = 4882.8, which rounds up to "4,883 KB".
        const std::pair<qint64, QString> sizes[] = {{0, QStringLiteral("0 KB")},
                                                    {1, QStringLiteral("1 KB")},
                                                    {1024, QStringLiteral("1 KB")},
                                                    {1025, QStringLiteral("2 KB")},
                                                    {5'000'000, QStringLiteral("4,883 KB")}};
        for (const auto& [bytes, text] : sizes)
            QCOMPARE(FileSizeText(bytes), text);
        QTemporaryDir dir;
        // The type comes from the extension, ignoring case as b.CSV shows; a file with no
        // extension reads ファイル.
        const std::pair<const char*, QString> types[] = {{"a.txt", QStringLiteral(u"テキスト文書")},
                                                         {"b.CSV", QStringLiteral(u"CSV ファイル")},
                                                         {"c.jpg", QStringLiteral(u"JPEG 画像")},
                                                         {"noext", QStringLiteral(u"ファイル")}};
        for (const auto& [name, type] : types) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            // Opening for writing creates each file empty, which is why a.txt later shows "0 KB".
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(FileTypeText(QFileInfo(f.fileName())), type);
        }
        QCOMPARE(FileTypeText(QFileInfo(dir.path())), QStringLiteral(u"ファイル フォルダー"));
        // Zero-padded yyyy/MM/dd HH:mm.
        QCOMPARE(FileDateText(QDateTime(QDate(2024, 12, 3), QTime(9, 5))),
                 QStringLiteral("2024/12/03 09:05"));

        // In the dialog: the columns through the model the views show.
        QFileDialog dialog(nullptr, QStringLiteral(u"開く"), dir.path());
        // A proxy model applies only to Qt's own dialog, so the native dialog is turned off before
        // the columns are installed.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        UseJapaneseColumns(dialog);
        dialog.setViewMode(QFileDialog::Detail);
        // UseJapaneseColumns must have installed a FileDialogColumns proxy over the dialog's
        // QFileSystemModel.
        auto* proxy = dynamic_cast<FileDialogColumns*>(dialog.proxyModel());
        QVERIFY(proxy);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        QVERIFY(files);
        const QModelIndex source = files->index(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(source.isValid());
        // a.txt's row is found through the source model and mapped into the proxy. Column 1 holds
        // the size, 2 the type and 3 the modified time.
        const QModelIndex shown = proxy->mapFromSource(source);
        QCOMPARE(proxy->index(shown.row(), 2, shown.parent()).data().toString(),
                 QStringLiteral(u"テキスト文書"));
        QCOMPARE(proxy->index(shown.row(), 1, shown.parent()).data().toString(),
                 QStringLiteral("0 KB"));
        // The time column may hold no Latin letters, so no AM/PM and no English month names.
        QVERIFY(!proxy->index(shown.row(), 3, shown.parent())
                     .data()
                     .toString()
                     .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
        QCOMPARE(proxy->headerData(3, Qt::Horizontal).toString(), QStringLiteral(u"更新日時"));
    }

    void ScrollBarHandleIsDarkerThanItsGroove()
    {
        // Declared outside the loop, so it outlives each bar, which is destroyed at the end of its
        // pass.
        std::unique_ptr<QStyle> style(NewProgramStyle());
        for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            QScrollBar bar(orientation);
            bar.setStyle(style.get());
            bar.setRange(0, 100);
            bar.setPageStep(20);
            bar.setValue(0);
            // 16 px thick and 300 px long, with the handle covering one fifth of the range.
            bar.resize(orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16));
            const QImage shot = bar.grab().toImage();
            // Built with the same range, page step and value as the bar, so subControlRect returns
            // the rectangles the grab painted.
            QStyleOptionSlider option;
            option.initFrom(&bar);
            option.orientation = orientation;
            option.minimum = 0;
            option.maximum = 100;
            option.pageStep = 20;
            option.sliderPosition = option.sliderValue = 0;
            option.subControls = QStyle::SC_All;
            const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option,
                                                       QStyle::SC_ScrollBarSlider, &bar);
            const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &option,
                                                       QStyle::SC_ScrollBarGroove, &bar);
            QVERIFY(handle.isValid() && groove.isValid());
            // At the top: the handle at the groove's start, the groove's rest after it.
            const QPoint inHandle = handle.center();
            // 10 px before the groove's far end, centred across it; with the value at 0 the handle
            // sits at the start, so this point lies in the bare groove, which the next line
            // checks.
            const QPoint inRest = orientation == Qt::Vertical
                                      ? QPoint(groove.center().x(), groove.bottom() - 10)
                                      : QPoint(groove.right() - 10, groove.center().y());
            QVERIFY(!handle.contains(inRest));
            // The handle must be at least 41 gray levels darker than the groove; the message
            // prints both levels.
            QVERIFY2(Lightness(shot.pixel(inHandle)) + 40 < Lightness(shot.pixel(inRest)),
                     qPrintable(QStringLiteral("handle %1, groove %2")
                                    .arg(Lightness(shot.pixel(inHandle)))
                                    .arg(Lightness(shot.pixel(inRest)))));
        }
    }
};

QTEST_MAIN(JapaneseDialogsTest)
#include "JapaneseDialogsTest.moc"
