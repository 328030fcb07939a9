// The main window on documents of other text forms: a UTF-8 file with LF line ends, an
// EUC-JP file, and the same files with detection off (the old rules).
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/TextForm.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/ui/KenIchi.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace kolbran;
using kolbran::test::ScriptedPrompter;

namespace {

struct Viewer {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    AppState state{prompter};
    std::unique_ptr<LogFile> window;

    explicit Viewer(bool detect = true, bool lineNumbers = false)
        : detect(detect), lineNumbers(lineNumbers)
    {
        state.SettingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(state.SettingsFolder);
        RegisterSearchWindows(state);
    }
    bool detect;
    bool lineNumbers;
    ~Viewer()
    {
        if (window)
            window->close();
        QDir::setCurrent(QDir::tempPath());
    }
    LogFile& Open(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        // The window loads the settings: the options are set after that, then the file opens.
        window = std::make_unique<LogFile>(state, QString());
        window->show();
        SetDetectsTextForm(state.settings, detect);
        state.settings.LineNumbersVisible = lineNumbers;
        state.OpenInViewer(path);
        return *window;
    }
    QPlainTextEdit* Text1() const
    {
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    QListWidget* List1() const { return window->findChild<QListWidget*>(QStringLiteral("List1")); }
    QString Screen() const { return Text1()->toPlainText(); }
    QString Panel(int n) const { return window->StatusPanel(n); }
    QAction* Item(const QString& name) const { return window->MenuItem(name); }
};

// 100 lines "行 N" in UTF-8 with LF; lines 40 and 70 also hold 日本語.
QByteArray Utf8Lines()
{
    QByteArray bytes;
    for (int n = 1; n <= 100; ++n) {
        QString line = QStringLiteral(u"行 %1").arg(n);
        if (n == 40 || n == 70)
            line += QStringLiteral(u" 日本語");
        bytes += line.toUtf8() + '\n';
    }
    return bytes;
}

}  // namespace

class TextFormWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void Utf8LfDocumentShowsItsLinesAndFindsAJapaneseWord()
    {
        Viewer v(true, true);
        LogFile& w = v.Open(Utf8Lines());
        QCOMPARE(v.Panel(1), QStringLiteral("UTF-8"));
        QCOMPARE(v.Panel(4), QStringLiteral(u"行数:100"));
        QVERIFY2(v.Screen().startsWith(QStringLiteral(u"行 1\n行 2\n行 3\n")),
                 qPrintable(v.Screen()));
        QVERIFY(v.List1()->count() > 3);
        QCOMPARE(v.List1()->item(2)->text(), QStringLiteral("0003:"));
        // The code menu and the byte-level conversions are off, as for UTF-16.
        QVERIFY(!v.Item(QStringLiteral("Menu_Disp_Nippon0"))->isEnabled());

        v.state.SearchString = QStringLiteral(u"日本語");
        w.RunCommand(QStringLiteral("Menu_Sea_Down"));
        QCOMPARE(v.Text1()->textCursor().selectedText(), QStringLiteral(u"日本語"));
        QCOMPARE(v.Text1()->textCursor().block().text(), QStringLiteral(u"行 40 日本語"));
        const int64_t top = v.state.doc.TopLine;
        QVERIFY(top <= 40 && v.List1()->count() > 40 - top);
        QCOMPARE(v.List1()->item(int(40 - top))->text(), QStringLiteral("0040:"));

        // Upwards from below: the list's line numbers and texts are right too.
        OpenResultList(v.state, &w);
        QPointer<KenIchi> list;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("KenIchi"))
                list = qobject_cast<KenIchi*>(widget);
        QVERIFY(list);
        QCOMPARE(list->List1->count(), 2);
        QCOMPARE(list->List1->item(1)->text(), QStringLiteral(u"行 70 日本語\n"));
        list->close();
    }

    void EucJpDocumentIsShownUnderCodeOne()
    {
        Viewer v;
        // こんにちは / 日本語 in EUC-JP, LF line ends.
        const QByteArray euc(
            "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF\n\xC6\xFC\xCB\xDC\xB8\xEC\n");
        v.Open(euc);
        QVERIFY(v.Item(QStringLiteral("Menu_Disp_Nippon_1"))->isChecked());
        QVERIFY(!v.Item(QStringLiteral("Menu_Disp_Nippon_0"))->isChecked());
        QCOMPARE(v.Panel(1), QStringLiteral(u"日本語１"));
        QCOMPARE(v.Panel(4), QStringLiteral(u"行数:2"));
        QCOMPARE(v.Screen(), QStringLiteral(u"こんにちは\n日本語\n"));
    }

    // Detection off: an LF file is one line of data, as it always was.
    void LiteralModeKeepsTheOldRules()
    {
        Viewer v(false);
        v.Open(QByteArray("abc\ndef\n"));
        QCOMPARE(v.Panel(1), QString());
        QCOMPARE(v.Panel(4), QStringLiteral(u"行数:1"));
        QCOMPARE(v.Screen(), QStringLiteral(u"abc\u240Adef\u240A"));
        QVERIFY(v.Item(QStringLiteral("Menu_Disp_Nippon_0"))->isChecked());
    }
};

QTEST_MAIN(TextFormWindowTest)
#include "TextFormWindowTest.moc"
