// The editor's save, the whole-file replacement and the splice on documents of each text
// form: the form comes back as it was, and so does every byte outside the change.
#include "viewer/LoaderFixture.h"

#include "core/CodePage.h"
#include "core/TextForm.h"
#include "editor/EditorText.h"
#include "editor/WholeFileReplace.h"
#include "viewer/SpliceLines.h"

#include <QDir>

using namespace kolbran;
using namespace kolbran::test;

namespace {

struct Form {
    const char* what;
    TextEncoding encoding;
    LineEnd lineEnd;
    bool bom;
    QByteArray invalid;  // bytes that are no character of the encoding, put in line 3
};

const std::vector<Form>& Forms()
{
    static const std::vector<Form> forms{
        {"UTF-8 LF", TextEncoding::Utf8, LineEnd::Lf, false, QByteArray("\xFF\xC3", 2)},
        {"UTF-8 BOM CR LF", TextEncoding::Utf8, LineEnd::CrLf, true, QByteArray("\xE3\x81", 2)},
        {"EUC-JP LF", TextEncoding::EucJp, LineEnd::Lf, false, {}},
        {"ISO-2022-JP CR LF", TextEncoding::Iso2022Jp, LineEnd::CrLf, false, {}},
        {"Shift_JIS CR LF", TextEncoding::ShiftJis, LineEnd::CrLf, false, {}},
    };
    return forms;
}

const char16_t* const kLines[] = {
    u"一行目は日本語の文章で、word を含みます。",
    u"二行目にもひらがなとカタカナの言葉があります。word",
    u"三行目は置換しない行です。",
    u"四行目、おわり。",
};

QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

constexpr int kFiller = 600;
constexpr int64_t kLine1 = kFiller + 1;  // the document line of kLines[0]

class FormRewriteFixture : public LoaderFixture {
protected:
    FormRewriteFixture() { state.settings.NoBackup = true; }

    // The document of `lines` in form f, line 3 holding f's invalid bytes after its text.
    static QByteArray Document(const Form& f, const QStringList& lines)
    {
        TextForm form;
        form.encoding = f.encoding;
        form.lineEnd = f.lineEnd;
        QByteArray bytes = f.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            bytes += EncodeText(form, lines[i]);
            if (lines[i].startsWith(u"三"))
                bytes += f.invalid;
            bytes += LineTerminator(form);
        }
        return bytes;
    }
    // The filler lines take the invalid bytes past the 64 KiB the form is decided on.
    static QStringList Lines()
    {
        QStringList lines;
        for (int i = 0; i < kFiller; ++i)
            lines.append(U(u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも"
                           u"やゆよらり"));
        for (const char16_t* line : kLines)
            lines.append(QString::fromUtf16(line));
        return lines;
    }
    void Open(const Form& f)
    {
        Index(Document(f, Lines()));
        ASSERT_EQ(state.doc.Form.encoding, f.encoding);
        ASSERT_EQ(state.doc.Form.lineEnd, f.lineEnd);
        ASSERT_EQ(state.doc.Form.bom, f.bom);
        ASSERT_EQ(state.doc.LineCount, kFiller + 4);
    }
    QByteArray Doc() const
    {
        QFile f(dir.filePath(QStringLiteral("doc.txt")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The editor's save of lines 1..4 after `edit` changed its text.
    void SaveEdited(const std::function<void(QString&)>& edit)
    {
        const EditRange r = LoadEditRange(state, kLine1, 0, 10);
        EXPECT_EQ(r.FirstLine, kLine1);
        // Every line end is a row of the box, none a control picture.
        EXPECT_FALSE(BoxTextFromModel(r.Text).contains(QChar(0x240A)));
        QString model = r.Text;
        edit(model);
        SpliceLines(state, r.FirstLine, r.LastLine, FileTextFromModel(model, state.doc.Form));
    }
};

TEST_F(FormRewriteFixture, TheEditorSavesInTheDocumentsFormAndKeepsUntouchedLines)
{
    struct Edit {
        const char* what;
        std::function<void(QString&)> edit;
        std::function<void(QStringList&)> expected;
    };
    const std::vector<Edit> edits{
        {"a word of line 2 changed", [](QString& t) { t.replace(U(u"言葉"), U(u"ことば")); },
         [](QStringList& l) { l[kFiller + 1].replace(U(u"言葉"), U(u"ことば")); }},
        {"line 3 changed beside its invalid bytes, which stay",
         [](QString& t) { t.replace(U(u"置換しない"), U(u"書き換えた")); },
         [](QStringList& l) { l[kFiller + 2].replace(U(u"置換しない"), U(u"書き換えた")); }},
        {"a line inserted after line 1",
         [](QString& t) { t.insert(t.indexOf(QStringLiteral("\r\n")) + 2, U(u"新しい行\r\n")); },
         [](QStringList& l) { l.insert(kFiller + 1, U(u"新しい行")); }},
        {"line 2 deleted, line 4 changed",
         [](QString& t) {
             const qsizetype a = t.indexOf(QStringLiteral("\r\n")) + 2;
             t.remove(a, t.indexOf(QStringLiteral("\r\n"), a) + 2 - a);
             t.replace(U(u"おわり"), U(u"終わり"));
         },
         [](QStringList& l) {
             l.removeAt(kFiller + 1);
             l[kFiller + 2].replace(U(u"おわり"), U(u"終わり"));
         }},
    };
    for (const Form& f : Forms()) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(f.what) + ", " + e.what);
            Open(f);
            SaveEdited(e.edit);
            QStringList expected = Lines();
            e.expected(expected);
            EXPECT_EQ(Doc(), Document(f, expected));
        }
    }
}

TEST_F(FormRewriteFixture, AnEditedLineWhoseInvalidBytesCannotBeKeptIsRefused)
{
    for (const Form& f : Forms()) {
        if (f.invalid.isEmpty())
            continue;
        SCOPED_TRACE(f.what);
        Open(f);
        const QByteArray before = Doc();
        prompter.prompts.clear();
        try {
            // An invalid byte's U+FFFD moved: the bytes it stood for have no place to go.
            SaveEdited([](QString& t) { t.replace(U(u"行です。\uFFFD"), U(u"\uFFFD行です。")); });
            ADD_FAILURE() << "saved";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), 0);
        }
        ASSERT_EQ(prompter.prompts.size(), 1);
        EXPECT_TRUE(prompter.prompts[0].text.startsWith(QString::number(kLine1 + 2) +
                                                        U(u"行目には UTF-8 として読めないバイト")))
            << prompter.prompts[0].text.toStdString();
        EXPECT_EQ(Doc(), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(FormRewriteFixture, ReplaceAndSpliceKeepTheFormAndTheBytesOutsideTheChange)
{
    for (const Form& f : Forms()) {
        SCOPED_TRACE(f.what);
        // Every "word" becomes 語; the invalid bytes of line 3 stay where they were.
        Open(f);
        WholeFileReplaceResult r = ChiKanAll(state, QStringLiteral("word"), U(u"語"));
        EXPECT_EQ(r.replacements, 2);
        EXPECT_EQ(r.firstChangedLine, kLine1);
        QStringList expected = Lines();
        expected.replaceInStrings(QStringLiteral("word"), U(u"語"));
        EXPECT_EQ(Doc(), Document(f, expected));

        // No occurrence: nothing is written.
        Open(f);
        r = ChiKanAll(state, U(u"見つからない"), QStringLiteral("x"));
        EXPECT_EQ(r.replacements, 0);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(Doc(), Document(f, Lines()));

        // Line 2 spliced with a text in the document's line ends; lines 1, 3, 4 as they were.
        Open(f);
        TextForm form = state.doc.Form;
        const QString text = U(u"差し替えた二行目") + QString::fromLatin1(LineTerminator(form));
        SpliceLines(state, kLine1 + 1, kLine1 + 1, text);
        expected = Lines();
        expected[kFiller + 1] = U(u"差し替えた二行目");
        EXPECT_EQ(Doc(), Document(f, expected));
    }
}

TEST_F(FormRewriteFixture, ReplaceInUtf8MatchesCharactersNotTheirShiftJisTwins)
{
    // 〜 (U+301C) is its own character in UTF-8 (Shift_JIS text holds its twin U+FF5E).
    Index(QByteArray("\xEF\xBB\xBF"
                     "a\xE3\x80\x9C"
                     "b\n\xFF"
                     "c\xE3\x80\x9C\xEF\xBD\x9E\n"));
    ASSERT_TRUE(state.doc.Form.IsUtf8());
    EXPECT_EQ(ChiKanAll(state, U(u"〜"), QStringLiteral("~")).replacements, 2);
    EXPECT_EQ(Doc(), QByteArray("\xEF\xBB\xBF"
                                "a~b\n\xFF"
                                "c~\xEF\xBD\x9E\n"));
    // An occurrence may span a line end of an LF document.
    Index(QByteArray("\xE3\x81\x82"
                     "b\ncd\n"));
    ASSERT_TRUE(state.doc.Form.IsUtf8());
    EXPECT_EQ(ChiKanAll(state, QStringLiteral("b\nc"), QStringLiteral("-")).replacements, 1);
    EXPECT_EQ(Doc(), QByteArray("\xE3\x81\x82"
                                "-d\n"));
}

}  // namespace

TEST_F(FormRewriteFixture, ALineTheIndexCutKeepsItsInvalidBytes)
{
    // The chunk of line 1 ends on the CR of its CR LF: the index cuts the line before it,
    // and the pieces are one line of the text. Its bytes stay as they were.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = QByteArray(4094, 'a') + "\xFF\r\nb\r\n";
    Index(bom + body);
    ASSERT_TRUE(state.doc.Form.IsUtf8());
    const LineNumber count = state.doc.LineCount;
    const QString text = ReadRangeLines(state, 1, count).join(QString());
    SpliceLines(state, 1, count, QStringLiteral("new\r\n") + text);
    EXPECT_EQ(Doc(), bom + "new\r\n" + body);
}

TEST_F(FormRewriteFixture, ACancelledUtf8ReplaceWritesTheReplacementsMadeAndTheRestAsItWas)
{
    const QByteArray bytes = QStringLiteral(u"あa\na\na\n").toUtf8();
    Index(bytes);
    ASSERT_TRUE(state.doc.Form.IsUtf8());
    WholeFileReplaceOptions options;
    options.onChunk = [this](int64_t, int64_t) { state.BusyFlag = false; };  // "中　止"
    const WholeFileReplaceResult r =
        ChiKanAll(state, QStringLiteral("a"), QStringLiteral("b"), options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.replacements, 1);
    EXPECT_EQ(r.lineReached, 1);
    EXPECT_EQ(Doc(), QStringLiteral(u"あb\na\na\n").toUtf8());
}
