// The multi-file tools on files of every text form: each file read in its own form, rewritten
// in it (bytes outside the change kept), searched with the right line numbers and texts, and
// converted between Shift_JIS and UTF-8.
#include "multifile/MultiConvert.h"
#include "multifile/MultiDelete.h"
#include "multifile/MultiReplace.h"
#include "multifile/MultiSearch.h"

#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Prompter.h"
#include "core/TextForm.h"
#include "core/ToolRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TextForm Form(TextEncoding encoding, LineEnd end, bool bom = false)
{
    TextForm f;
    f.encoding = encoding;
    f.lineEnd = end;
    f.bom = bom;
    return f;
}

// The bytes of `lines` in `form`: its mark, each line encoded and ended by the form's line end.
QByteArray Bytes(const TextForm& form, const QStringList& lines, const QByteArray& lastEnd = {})
{
    QByteArray out = form.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += EncodeText(form, lines[i]);
        out += i + 1 < lines.size() || lastEnd.isNull() ? LineTerminator(form) : lastEnd;
    }
    return out;
}

// Enough Japanese text for the detection to tell EUC-JP from Shift_JIS.
const QStringList kText = {
    QStringLiteral(u"日本語の文章です。ひらがなとカタカナ、漢字を含みます。"),
    QStringLiteral(u"置換前の言葉がこの行にあります。置換前"),
    QStringLiteral(u"削除する行はここから始まります。"),
    QStringLiteral(u"  空白で始まる行と ASCII text の行。"),
    QStringLiteral(u"最後の行も日本語で書かれています。"),
};

struct FormCase {
    const char* name;
    TextForm form;
};

const FormCase kForms[] = {
    {"UTF-8 LF", Form(TextEncoding::Utf8, LineEnd::Lf)},
    {"UTF-8 BOM CR LF", Form(TextEncoding::Utf8, LineEnd::CrLf, true)},
    {"EUC-JP LF", Form(TextEncoding::EucJp, LineEnd::Lf)},
    {"EUC-JP CR LF", Form(TextEncoding::EucJp, LineEnd::CrLf)},
    {"Shift_JIS CR LF", Form(TextEncoding::ShiftJis, LineEnd::CrLf)},
    {"Shift_JIS LF", Form(TextEncoding::ShiftJis, LineEnd::Lf)},
};

class MultiFormsTest : public ::testing::Test {
protected:
    MultiFormsTest() : state(prompter) { state.settings.NoBackup = true; }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    AppState state;
};

// Replace and line deletion on each form: the form kept (mark, encoding, line end), the bytes
// outside the change kept, the last line without a line end left without one.
TEST_F(MultiFormsTest, RewritersKeepEachFilesForm)
{
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("f.txt"));
        const QByteArray original = Bytes(c.form, kText, "");
        WriteAll(path, original);
        ASSERT_EQ(DetectTextForm(original).encoding, c.form.encoding);

        QString log;
        ReplaceLog replaceLog([&](const QString& t) { log += t; });
        const LineReplacer replacer(ReplaceMode::String, QStringLiteral(u"置換前"), QStringLiteral(u"置換後X"));
        const FileReplaceResult r = ReplaceInFile(state, path, replacer, replaceLog, {});
        EXPECT_EQ(r.outcome, FileReplaceOutcome::Replaced);
        EXPECT_EQ(r.changedLines, 1);
        QStringList replaced = kText;
        replaced[1] = QStringLiteral(u"置換後Xの言葉がこの行にあります。置換後X");
        EXPECT_EQ(ReadAll(path), Bytes(c.form, replaced, ""));
        // The log shows the line's text, one CR LF after it whatever the file's line end.
        EXPECT_TRUE(log.contains(QStringLiteral(u"002:\r\n前:") + kText[1] + QStringLiteral(u"\r\n後:") +
                                 replaced[1] + QStringLiteral("\r\n")))
            << log.toStdString();

        // No match: file untouched.
        const LineReplacer none(ReplaceMode::String, QStringLiteral(u"ありえない"), QStringLiteral("x"));
        EXPECT_EQ(ReplaceInFile(state, path, none, replaceLog, {}).outcome, FileReplaceOutcome::Unchanged);

        // A key typed as text matches the same characters in the line; two lines go.
        const QList<DeleteRule> rules{{QStringLiteral(u"削除する"), 2}};
        EXPECT_EQ(DeleteLinesInFile(state, path, rules, {}), DeleteOutcome::Rewritten);
        EXPECT_EQ(ReadAll(path), Bytes(c.form, {replaced[0], replaced[1], replaced[4]}, ""));
    }
}

TEST_F(MultiFormsTest, InvalidUtf8BytesAreKeptExactly)
{
    const QString path = Path(QStringLiteral("bad.txt"));
    // Past the detection's sample, a lone continuation byte and a cut sequence beside the text
    // that changes.
    const QByteArray head = QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\n").repeated(10000);
    const QByteArray bytes = head + "abc \x80 old \xE3\x81 tail\n" + "old \xEF\xBF\xBD end\n";
    WriteAll(path, bytes);
    ReplaceLog log({});
    const LineReplacer replacer(ReplaceMode::String, QStringLiteral("old"), QStringLiteral(u"新"));
    EXPECT_EQ(ReplaceInFile(state, path, replacer, log, {}).outcome, FileReplaceOutcome::Replaced);
    EXPECT_EQ(ReadAll(path), head + "abc \x80 \xE6\x96\xB0 \xE3\x81 tail\n" + "\xE6\x96\xB0 \xEF\xBF\xBD end\n");
}

TEST_F(MultiFormsTest, LiteralModeReadsUtf8LfAsOneShiftJisLine)
{
    SetDetectsTextForm(state.settings, false);
    const QString path = Path(QStringLiteral("u.txt"));
    const QByteArray bytes = QByteArray("\xE6\x97\xA5 old\nold\n");
    WriteAll(path, bytes);
    QString log;
    ReplaceLog replaceLog([&](const QString& t) { log += t; });
    const LineReplacer replacer(ReplaceMode::String, QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(ReplaceInFile(state, path, replacer, replaceLog, {}).changedLines, 1);  // one CR LF line
    EXPECT_EQ(ReadAll(path), QByteArray("\xE6\x97\xA5 new\nnew\n"));
}

// A folder of every form through multi-find: numbers and texts right, standard output in
// UTF-8, the saved list in Shift_JIS with "?" for what Shift_JIS lacks.
class MixedFolderFind : public MultiFormsTest {
protected:
    void SetUp() override
    {
        RegisterMultiSearchToolCommands(registry);
        WriteAll(Path("set/a_sjis.txt"), Bytes(Form(TextEncoding::ShiftJis, LineEnd::CrLf), kText));
        WriteAll(Path("set/b_utf8.txt"),
                 Bytes(Form(TextEncoding::Utf8, LineEnd::Lf), {kText[0], QStringLiteral(u"한국어 置換前 ☃"), kText[4]}));
        WriteAll(Path("set/c_bom.txt"), Bytes(Form(TextEncoding::Utf8, LineEnd::CrLf, true), kText));
        WriteAll(Path("set/d_euc.txt"), Bytes(Form(TextEncoding::EucJp, LineEnd::Lf), kText));
        WriteAll(Path("set/e_utf16.txt"),
                 QByteArray("\xFF\xFE") + ToUtf16Le(kText.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        WriteAll(Path("set/f_cr.txt"), Bytes(Form(TextEncoding::Utf8, LineEnd::Cr), kText));
        WriteAll(Path("set/g_jis.txt"), Bytes(Form(TextEncoding::Iso2022Jp, LineEnd::Lf), kText));
    }
    int Run(QStringList args)
    {
        NonInteractivePrompter tool(true);
        AppState s(tool);
        s.SettingsFolder = dir.path();
        s.settings = state.settings;
        ToolContext context{s, tool, args};
        testing::internal::CaptureStdout();
        const int status = registry.Find(QStringLiteral("multi-find"))->run(context);
        out = QString::fromUtf8(testing::internal::GetCapturedStdout());
        return status;
    }
    ToolRegistry registry;
    QString out;
};

TEST_F(MixedFolderFind, EveryFormGivesItsLinesAndNumbers)
{
    const QString saved = Path("found.txt");
    EXPECT_EQ(Run({QStringLiteral(u"置換前"), Path("set"), "-o", saved}), 0);
    QString expected;
    for (const char* name :
         {"a_sjis.txt", "b_utf8.txt", "c_bom.txt", "d_euc.txt", "e_utf16.txt", "f_cr.txt", "g_jis.txt"}) {
        const QString line = QString::fromLatin1(name) == "b_utf8.txt" ? QStringLiteral(u"한국어 置換前 ☃") : kText[1];
        expected += QString::fromLatin1(name) + QStringLiteral(":0002:") + line + u'\n';
    }
    EXPECT_EQ(out, expected);
    QString crlf = expected;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    crlf.replace(QStringLiteral(u"한국어"), QStringLiteral("???")).replace(u'☃', u'?');
    EXPECT_EQ(ReadAll(saved), ToSjis(crlf));
}

TEST_F(MixedFolderFind, LiteralModeReadsAsBefore)
{
    SetDetectsTextForm(state.settings, false);
    EXPECT_EQ(Run({QStringLiteral("ASCII text"), Path("set")}), 0);
    // Shift_JIS and UTF-16 files by CR LF; the LF and CR files are one 4,096-byte piece each,
    // found as line 1; the UTF-8 CR LF file by its CR LF, its mark in line 1.
    EXPECT_TRUE(out.startsWith(QStringLiteral("a_sjis.txt:0004:")));
    EXPECT_TRUE(out.contains(QStringLiteral("c_bom.txt:0004:")));
    EXPECT_TRUE(out.contains(QStringLiteral("d_euc.txt:0001:")));
    EXPECT_TRUE(out.contains(QStringLiteral("e_utf16.txt:0004:")));
    EXPECT_TRUE(out.contains(QStringLiteral("f_cr.txt:0001:")));
    EXPECT_TRUE(out.contains(QStringLiteral("g_jis.txt:0001:")));
}

class ConvertUtf8Test : public MultiFormsTest {
protected:
    ConvertOutcome Convert(const QString& name, int kind, QString* reason = nullptr)
    {
        ConvertOptions o;
        o.kind = kind;
        return ConvertFile(state, Path(name), o, {}, reason);
    }
};

TEST_F(ConvertUtf8Test, Kinds10And11KeepLineEndsAndCountWhatShiftJisLacks)
{
    const QStringList text = {QStringLiteral(u"日本語 abc"), QStringLiteral(u"２行目ｶﾅ")};
    struct Case {
        const char* name;
        QByteArray before;
        int kind;
        ConvertOutcome outcome;
        QByteArray after;  // empty: as before
        const char16_t* reason;
    } cases[] = {
        {"sjis crlf to utf-8", Bytes(Form(TextEncoding::ShiftJis, LineEnd::CrLf), text), ConvertKind::SjisToUtf8,
         ConvertOutcome::Converted, Bytes(Form(TextEncoding::Utf8, LineEnd::CrLf), text), nullptr},
        {"sjis lf, no end, to utf-8", Bytes(Form(TextEncoding::ShiftJis, LineEnd::Lf), text, ""),
         ConvertKind::SjisToUtf8, ConvertOutcome::Converted, Bytes(Form(TextEncoding::Utf8, LineEnd::Lf), text, ""),
         nullptr},
        {"utf-8 already", Bytes(Form(TextEncoding::Utf8, LineEnd::Lf), text), ConvertKind::SjisToUtf8,
         ConvertOutcome::Unchanged, {}, nullptr},
        {"utf-8 bom crlf to sjis", Bytes(Form(TextEncoding::Utf8, LineEnd::CrLf, true), text),
         ConvertKind::Utf8ToSjis, ConvertOutcome::Converted, Bytes(Form(TextEncoding::ShiftJis, LineEnd::CrLf), text),
         nullptr},
        {"utf-8 with hangul to sjis", QByteArray("\xED\x95\x9C\xEA\xB5\xAD a\n\xE2\x98\x83\n"),
         ConvertKind::Utf8ToSjis, ConvertOutcome::Lossy, QByteArray("?? a\n?\n"),
         u"「f.txt」の Shift_JIS にない文字 3 個を「?」にしました。"},
        {"sjis is not utf-8", Bytes(Form(TextEncoding::ShiftJis, LineEnd::Lf), text), ConvertKind::Utf8ToSjis,
         ConvertOutcome::NotText, {}, u"「f.txt」はUTF-8の文字でないデータを含むため変換しませんでした。"},
        {"nul", QByteArray("a\0b\n", 4), ConvertKind::SjisToUtf8, ConvertOutcome::NotText, {},
         u"「f.txt」はNUL文字を含むため変換しませんでした。"},
        {"utf-16", QByteArray("\xFF\xFE" "a\0", 4), ConvertKind::Utf8ToSjis, ConvertOutcome::Utf16Kept, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.txt"), c.before);
        QString reason;
        EXPECT_EQ(Convert("f.txt", c.kind, &reason), c.outcome);
        EXPECT_EQ(ReadAll(Path("f.txt")), c.after.isEmpty() ? c.before : c.after);
        if (c.reason) {
            EXPECT_EQ(reason, QString::fromUtf16(c.reason));
        }
    }
    EXPECT_EQ(ConvertKindCaptions().mid(10),
              (QStringList{QStringLiteral(u"Shift_JIS → UTF-8"), QStringLiteral(u"UTF-8 → Shift_JIS")}));
}

// Kinds 6 to 9 on each form: the file read in its detected form and written back in it (mark,
// encoding, line end), the bytes outside the change kept.
TEST_F(ConvertUtf8Test, LineKindsKeepEachFilesForm)
{
    const QString longLine = QStringLiteral("ab") + QString(60, QChar(u'あ'));
    QStringList text = kText;
    text << QStringLiteral(u"末尾に空白   ") << QStringLiteral(u"全角空白は残る　 ") << longLine;
    QStringList trimmed = kText;
    trimmed << QStringLiteral(u"末尾に空白") << QStringLiteral(u"全角空白は残る　") << longLine;
    const auto wrapped = [&](qsizetype firstPiece) {
        QStringList lines = text;
        lines.removeLast();
        return lines << longLine.first(firstPiece) << longLine.sliced(firstPiece);
    };
    struct Case {
        const char* name;
        TextForm form;
        qsizetype piece;  // characters of the long line in a piece of 100 bytes
    } forms[] = {
        // 2 + 32 × 3 bytes: the next あ would not fit whole.
        {"UTF-8 LF", Form(TextEncoding::Utf8, LineEnd::Lf), 34},
        {"UTF-8 BOM CR LF", Form(TextEncoding::Utf8, LineEnd::CrLf, true), 34},
        {"EUC-JP LF", Form(TextEncoding::EucJp, LineEnd::Lf), 51},
        {"EUC-JP CR LF", Form(TextEncoding::EucJp, LineEnd::CrLf), 51},
    };
    for (const Case& c : forms) {
        SCOPED_TRACE(c.name);
        TextForm crlf = c.form;
        crlf.lineEnd = LineEnd::CrLf;
        TextForm lf = c.form;
        lf.lineEnd = LineEnd::Lf;
        const struct {
            int kind;
            ConvertOutcome outcome;
            QByteArray after;
        } kinds[] = {
            {ConvertKind::RightTrim, ConvertOutcome::Converted, Bytes(c.form, trimmed, "")},
            {ConvertKind::WordWrap, ConvertOutcome::Converted, Bytes(c.form, wrapped(c.piece), "")},
            {ConvertKind::ToCrLf,
             c.form.lineEnd == LineEnd::CrLf ? ConvertOutcome::Unchanged
                                             : ConvertOutcome::Converted,
             Bytes(crlf, text, "")},
            {ConvertKind::ToLf,
             c.form.lineEnd == LineEnd::Lf ? ConvertOutcome::Unchanged : ConvertOutcome::Converted,
             Bytes(lf, text, "")},
        };
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.kind);
            const QByteArray before = Bytes(c.form, text, "");
            ASSERT_EQ(DetectTextForm(before).encoding, c.form.encoding);
            WriteAll(Path("f.txt"), before);
            ConvertOptions o;
            o.kind = k.kind;
            o.wrapWidth = 100;
            o.keyword = kText[0].first(3);  // matched as text on the file's first line
            EXPECT_EQ(ConvertFile(state, Path("f.txt"), o, {}), k.outcome);
            EXPECT_EQ(ReadAll(Path("f.txt")), k.after);
        }
    }
}

TEST_F(ConvertUtf8Test, LineKindsOnUtf8KeepInvalidBytesAndRefuseShiftJisCorrection)
{
    const QByteArray head = QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\n").repeated(3);
    WriteAll(Path("f.txt"), head + "a\x80  \n\xE3\x81 \n");
    EXPECT_EQ(Convert("f.txt", ConvertKind::RightTrim), ConvertOutcome::Converted);
    EXPECT_EQ(ReadAll(Path("f.txt")), head + "a\x80\n\xE3\x81\n");

    // Word wrap at 4 bytes: a piece ends before a three-byte character that does not fit.
    WriteAll(Path("f.txt"), head);
    ConvertOptions o;
    o.kind = ConvertKind::WordWrap;
    o.wrapWidth = 4;
    EXPECT_EQ(ConvertFile(state, Path("f.txt"), o, {}), ConvertOutcome::Converted);
    EXPECT_EQ(ReadAll(Path("f.txt")), QByteArray("\xE6\x97\xA5\n\xE6\x9C\xAC\n").repeated(3));

    // The Shift_JIS correction would write every character as "?".
    WriteAll(Path("f.txt"), head);
    QString reason;
    EXPECT_EQ(Convert("f.txt", ConvertKind::Corrected, &reason), ConvertOutcome::NotText);
    EXPECT_EQ(reason, QStringLiteral(
                          u"「f.txt」はShift_JISの文字でないデータを含むため変換しませんでした。"));
    EXPECT_EQ(ReadAll(Path("f.txt")), head);
}

TEST_F(ConvertUtf8Test, LiteralModeTrimsOnlyBeforeCrLf)
{
    SetDetectsTextForm(state.settings, false);
    const QByteArray bytes("\xE6\x97\xA5  \nabc  \n");
    WriteAll(Path("f.txt"), bytes);
    EXPECT_EQ(Convert("f.txt", ConvertKind::RightTrim), ConvertOutcome::Unchanged);
    EXPECT_EQ(ReadAll(Path("f.txt")), bytes);
}

// A piece of a very long line may end inside a UTF-8 sequence: the sequence is carried over.
TEST_F(ConvertUtf8Test, LongLineWithoutEndsConvertsWhole)
{
    QByteArray big;
    const QByteArray unit("a\xE6\x97\xA5");  // a日: 4 bytes, so pieces cut inside 日
    while (big.size() < (9 << 20))
        big += unit;
    WriteAll(Path("f.txt"), big);
    EXPECT_EQ(Convert("f.txt", ConvertKind::Utf8ToSjis), ConvertOutcome::Converted);
    EXPECT_EQ(ReadAll(Path("f.txt")), QByteArray("a\x93\xFA").repeated(big.size() / 4));
}

}  // namespace
