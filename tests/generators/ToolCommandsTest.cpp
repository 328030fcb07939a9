#include "common/ToolTestFixture.h"
#include "core/CodePage.h"
#include "core/TextForm.h"
#include "generators/CsvTable.h"
#include "generators/Album.h"
#include "generators/ToolCommands.h"

#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

class GeneratorsToolTest : public test::ToolFolderTest {
protected:
    GeneratorsToolTest() : ToolFolderTest(RegisterGeneratorsToolCommands, QStringLiteral("kolbran_gentool")) {}

    QString Stdout(const QString& name, const QStringList& args, int expected = 0)
    {
        testing::internal::CaptureStdout();
        const int status = Run(name, args);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, expected);
        return QString::fromStdString(out);
    }
};

TEST_F(GeneratorsToolTest, CalendarPrintsTheMonth)
{
    const QString out = Stdout("calendar", {"2024", "5", "--width", "3"});
    EXPECT_TRUE(out.startsWith(QStringLiteral(u"　 5 / 2024\n　┌───┬")));
    EXPECT_EQ(out.count(u'\n'), 3 + 5 * 6 + 1);
    EXPECT_TRUE(Stdout("calendar", {"2024", "5", "--era"}).startsWith(QStringLiteral(u"　 5 / 2024  令和6年\n")));
    for (const QStringList& bad : {QStringList{"0", "5"}, QStringList{"32768", "1"}, QStringList{"2024", "13"},
                                   QStringList{"2024", "5", "--width", "5"}, QStringList{"2024"}})
        EXPECT_EQ(Run("calendar", bad), 2) << bad.join(' ').toStdString();
}

TEST_F(GeneratorsToolTest, CsvTableOnStdoutAndInAFile)
{
    Write("data.csv", ToSjis(QStringLiteral(u"a,bb\r\nccc,d,e\r\n日本,x\r\n")));
    EXPECT_EQ(Stdout("csv", {Path("data.csv")}),
              QStringLiteral(u"│a   │bb│ │\n│ccc │d │e│\n│日本│x │ │\n"));
    EXPECT_EQ(Run("csv", {Path("data.csv"), "-o", Path("table.txt")}), 0);
    EXPECT_EQ(Read("table.txt"), ToSjis(QStringLiteral(u"│a   │bb│ │\r\n│ccc │d │e│\r\n│日本│x │ │\r\n")));
    EXPECT_EQ(Run("csv", {Path("data.csv"), "-o", Path("table.txt")}), 1);  // exists: refused without --force
    EXPECT_EQ(Run("csv", {Path("data.csv"), "-o", Path("table.txt"), "--force"}), 0);

    Write("semi.txt", "a;b\r\nc\r\n");
    EXPECT_EQ(Stdout("csv", {Path("semi.txt"), "--delimiter", "semicolon"}), QStringLiteral(u"│a│b│\n│c│ │\n"));
    // EUC-JP shown under code 1.
    Write("euc.csv", QByteArray("\xC6\xFC\xCB\xDC,a\r\n"));
    EXPECT_EQ(Stdout("csv", {Path("euc.csv"), "--code", "1"}), QStringLiteral(u"│日本│a│\n"));
    Write("empty.csv", "");
    EXPECT_EQ(Run("csv", {Path("empty.csv")}), 1);
    EXPECT_EQ(Run("csv", {Path("data.csv"), "--delimiter", "pipe"}), 2);
}

TEST_F(GeneratorsToolTest, CsvRecordLongerThanAChunkIsOneRow)
{
    // The line index cuts a line at 4,096 bytes; the table joins the pieces into one record,
    // wherever the cut falls (inside a field, on a delimiter) and however many pieces it has.
    const struct {
        QByteArray first;  // the long record's first field
        int extraFields;
    } cases[] = {{QByteArray(4095, 'x'), 1}, {QByteArray(4094, 'x'), 2}, {QByteArray(9000, 'y'), 3}};
    for (const auto& c : cases) {
        const QString bar = QStringLiteral(u"│");
        QByteArray record = c.first;
        QString row = bar + QString::fromLatin1(c.first) + bar;
        QString shortRow = bar + u'a' + QString(c.first.size() - 1, u' ') + bar;
        for (int i = 0; i < c.extraFields; ++i) {
            record += ",f" + QByteArray::number(i);
            row += QStringLiteral("f%1").arg(i) + bar;
            shortRow += (i == 0 ? QStringLiteral("b ") : QStringLiteral("  ")) + bar;
        }
        Write("long.csv", record + "\r\na,b\r\n");
        EXPECT_EQ(Stdout("csv", {Path("long.csv")}), row + u'\n' + shortRow + u'\n') << c.first.size();
    }
}

// A UTF-8 CSV (with or without its mark, LF or CR LF) and a UTF-16 one are read as text and
// padded by the columns their characters take: 한국어 is six wide, as it shows.
TEST_F(GeneratorsToolTest, CsvInItsTextForm)
{
    const QString text = QStringLiteral(u"名前,値\n한국어,1\nabc,22\n");
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    const QString table = QStringLiteral(u"│名前  │値│\n│한국어│1 │\n│abc   │22│\n");
    Write("lf.csv", text.toUtf8());
    Write("bom.csv", "\xEF\xBB\xBF" + crlf.toUtf8());
    Write("utf16.csv", "\xFF\xFE" + ToUtf16Le(crlf));
    for (const char* name : {"lf.csv", "bom.csv", "utf16.csv"})
        EXPECT_EQ(Stdout("csv", {Path(name)}), table) << name;

    // The saved table is Shift_JIS: a character it lacks is "?" and a blank for its second
    // column, so that the bars stay in line, and the count is reported.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run("csv", {Path("lf.csv"), "-o", Path("table.txt")}), 0);
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Read("table.txt"), ToSjis(QStringLiteral(u"│名前  │値│\r\n│")) + "? ? ? " +
                                     ToSjis(QStringLiteral(u"│1 │\r\n│abc   │22│\r\n")));
    EXPECT_TRUE(said.contains(QStringLiteral(u"「table.txt」の Shift_JIS にない文字 3 個を「?」にしました。")))
        << said.toStdString();
    // A table Shift_JIS holds whole says nothing.
    Write("sjis.csv", ToSjis(QStringLiteral(u"日本,x\r\n")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run("csv", {Path("sjis.csv"), "-o", Path("plain.txt")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Read("plain.txt"), ToSjis(QStringLiteral(u"│日本│x│\r\n")));
}

// Under codes 1 and 2 a record the index cut into pieces is converted whole: one row, no
// character or shift broken at the cut, and a CR LF that the 4,096-byte chunk splits ends it.
TEST_F(GeneratorsToolTest, CsvLongRecordUnderEucAndJisIsOneRow)
{
    QByteArray euc = "a", jis = "\x1B$B";  // "a": the 4,096th byte is the first of a 日
    for (int k = 0; k < 2100; ++k) {
        euc += "\xC6\xFC";  // 日
        jis += "F|";
    }
    jis += "\x1B(B";
    const QString bar = QStringLiteral(u"│");
    const QString wide = QString(2100, QChar(0x65E5));
    const struct {
        const char* name;
        QByteArray first;
        QString shown;
        const char* code;
    } cases[] = {
        {"EUC-JP", euc, u'a' + wide, "1"},
        {"ISO-2022-JP", jis, wide, "2"},
        {"CR LF across the chunk's end, EUC-JP", QByteArray(4093, 'x'), QString(4093, u'x'), "1"},
        {"CR LF across the chunk's end, ISO-2022-JP", QByteArray(4093, 'x'), QString(4093, u'x'), "2"},
        {"CR LF just after the chunk", QByteArray(4094, 'x'), QString(4094, u'x'), "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("long.csv", c.first + ",f\r\na,b\r\n");
        // Detection off: the file is Shift_JIS with CR LF, shown under the code asked for.
        NonInteractivePrompter prompter;
        AppState state(prompter);
        SetDetectsTextForm(state.settings, false);
        const QStringList args{Path("long.csv"), "--code", QString::fromLatin1(c.code)};
        ToolContext context{state, prompter, args};
        testing::internal::CaptureStdout();
        EXPECT_EQ(registry.Find("csv")->run(context), 0);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        const int width = DisplayWidth(c.shown);
        EXPECT_EQ(out, bar + c.shown + bar + u'f' + bar + u'\n' + bar + u'a' + QString(width - 1, u' ') + bar + u'b' +
                           bar + u'\n');
    }
}

TEST_F(GeneratorsToolTest, AlbumPageOfAFolder)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(QImageWriter(Path("b.jpg")).write(img));
    ASSERT_TRUE(QImageWriter(Path("a.jpg")).write(img.scaled(480, 640)));
    Write("c.txt", "x");
    const QString out = Stdout("album", {dir.path(), "--type", "3", "--rows", "1", "--columns", "2.5"});
    EXPECT_TRUE(out.contains("<IMG SRC=\"a.jpg\" ALT=\"a.jpg\" WIDTH= 120 HEIGHT= 160>"));
    EXPECT_TRUE(out.contains("<IMG SRC=\"b.jpg\" ALT=\"b.jpg\" WIDTH= 160 HEIGHT= 120>"));
    EXPECT_TRUE(out.endsWith("</HTML>\n"));

    EXPECT_EQ(Run("album", {dir.path(), "--type", "1", "--rows", "5", "--columns", "2", "--folder-name", "--pattern", "*.*", "-o", Path("p.htm")}), 0);
    const QByteArray page = Read("p.htm");
    EXPECT_TRUE(page.contains(("<A HREF=\"" + FolderTran(dir.path()) + "/c.txt\">c.txt</A>").toUtf8()));
    EXPECT_TRUE(page.endsWith("</HTML>\r\n"));

    EXPECT_EQ(Run("album", {dir.path(), "--pattern", "*.gif"}), 1);  // no file
    EXPECT_EQ(Run("album", {dir.path(), "--type", "7"}), 2);
}

// An HTML5 parser reads the saved page of hostile file names: every name stays inside its
// own attributes and cells.
TEST_F(GeneratorsToolTest, SavedPageParsesAsWritten)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (QProcess::execute(python, {"-c", "import html5lib"}) != 0)
        GTEST_SKIP() << "python3-html5lib is not installed";
    const QStringList names = {QStringLiteral("a\"><script>x=1<!--.jpg"), QStringLiteral("b&c <d> 100%#1?.jpg"),
                               QStringLiteral(u"写真 café.jpg")};
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(Qt::gray);
    for (const QString& n : names)
        ASSERT_TRUE(QImageWriter(Path(n), "jpeg").write(img));
    ASSERT_EQ(Run("album", {dir.path(), "--type", "3", "--rows", "5", "--columns", "2", "-o", Path("page.htm")}), 0);
    const char* script = R"(
import html5lib, json, sys
doc = html5lib.parse(open(sys.argv[1], "rb").read(), transport_encoding="shift_jis", namespaceHTMLElements=False)
cells = []
for td in doc.iter("td"):
    a = td.find("a"); img = a.find("img")
    cells.append({"href": a.get("href"), "src": img.get("src"), "alt": img.get("alt"),
                  "width": img.get("width"), "height": img.get("height")})
print(json.dumps({"cells": cells, "scripts": len(list(doc.iter("script")))}))
)";
    QProcess p;
    p.start(python, {"-c", QString::fromUtf8(script), Path("page.htm")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(result["scripts"].toInt(), 0);  // the name opened no element
    const QJsonArray cells = result["cells"].toArray();
    ASSERT_EQ(cells.size(), 3);
    // The list is in name order: "a…", "b…", then the Japanese name.
    for (int k = 0; k < 3; ++k) {
        const QJsonObject c = cells[k].toObject();
        EXPECT_EQ(c["alt"].toString(), names[k]);
        EXPECT_EQ(c["href"].toString(), EncodeUrlName(names[k]));
        EXPECT_EQ(c["src"].toString(), EncodeUrlName(names[k]));
        EXPECT_EQ(c["width"].toString(), "160");
        EXPECT_EQ(c["height"].toString(), "80");
    }
}

}  // namespace
