// The whole-file transforms on documents of every text form: each line is read and written
// in the file's own encoding, byte-order mark and line end, and the bytes a transform does
// not change come out as they went in.
#include "core/CodePage.h"
#include "core/TextForm.h"
#include "viewer/Transforms.h"

#include <QBuffer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kolbran;
using namespace Qt::StringLiterals;

namespace {

// Runs each whole-file transform (line deletion, right-trim, word wrap, line-end changes and
// saving in Shift_JIS) through RunTransform on in-memory buffers and compares the output bytes.
// FormOf turns a Form row into a TextForm. FileOf builds both the input and the expected file in
// that form, so a case compares text while the encoding, mark and line end are checked along with
// it. Options fills in the kind, form and display code, and Transform feeds the bytes through
// QBuffers and returns what was written.
struct Form {
    const char* name;
    TextEncoding encoding;
    LineEnd lineEnd;
    bool bom;
};

// Each case of the first test runs under all five of these forms, covering UTF-8 with and without
// a mark and the three line ends.
const Form kForms[] = {
    {"UTF-8 LF", TextEncoding::Utf8, LineEnd::Lf, false},
    {"UTF-8 BOM CR LF", TextEncoding::Utf8, LineEnd::CrLf, true},
    {"EUC-JP LF", TextEncoding::EucJp, LineEnd::Lf, false},
    {"Shift_JIS CR LF", TextEncoding::ShiftJis, LineEnd::CrLf, false},
    {"Shift_JIS CR", TextEncoding::ShiftJis, LineEnd::Cr, false},
};

// Only the encoding, line end and mark are set; every other TextForm field keeps its default.
TextForm FormOf(const Form& f)
{
    TextForm form;
    form.encoding = f.encoding;
    form.lineEnd = f.lineEnd;
    form.bom = f.bom;
    return form;
}

// The lines in the form; the last one without a line end when `lastEnds` is false.
QByteArray FileOf(const TextForm& form, const QStringList& lines, bool lastEnds = true)
{
    // The mark is always the UTF-8 one; in this table only a UTF-8 form has it set.
    QByteArray bytes = form.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += EncodeText(form, lines[i]);
        // The terminator is left off only after the last line: lines {a, b} with lastEnds false
        // give "a", the terminator, then "b".
        if (lastEnds || i + 1 < lines.size())
            bytes += LineTerminator(form);
    }
    return bytes;
}

// The input is copied because a QBuffer needs a non-const array. A failed RunTransform is recorded
// by EXPECT_TRUE, but whatever was written so far is still returned.
QByteArray Transform(TransformOptions o, const QByteArray& input, int64_t* lost = nullptr)
{
    QByteArray source = input;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    o.lostCharacters = lost;
    EXPECT_TRUE(RunTransform(o, in, source.size(), out, {}));
    return result;
}

TransformOptions Options(TransformKind kind, const TextForm& form)
{
    TransformOptions o;
    o.kind = kind;
    o.form = form;
    o.code = DisplayCodeForForm(form);  // a document shows the code its form was found in
    return o;
}

}  // namespace

TEST(TransformFormsTest, EachFormIsKeptAndOnlyTheChangeIsMade)
{
    struct Case {
        const char* name;
        TransformKind kind;
        QStringList input;
        bool lastEnds;
        QStringList expected;
        QStringList expectedTwoByte;  // where a character of two bytes wraps otherwise
    };
    const Case cases[] = {
        {"delete lines: key as text, block of 2, match past the end",
         TransformKind::DeleteLines,
         {u"保持 a"_s, u"削除 b"_s, u"消える"_s, u"保持 削除  "_s, u"削除"_s},
         true,
         {u"保持 a"_s, u"保持 削除  "_s},
         {}},
        {"delete lines: the first line",
         TransformKind::DeleteLines,
         {u"削除"_s, u"x"_s, u"残る"_s},
         false,
         {u"残る"_s},
         {}},
        {"right-trim: U+0020 only, last line too",
         TransformKind::RightTrim,
         {u"日本語  "_s, u"  先頭"_s, u"x \t "_s, u"全角　"_s, u"末尾 "_s},
         false,
         {u"日本語"_s, u"  先頭"_s, u"x \t"_s, u"全角　"_s, u"末尾"_s},
         {}},
        // Width 6: "abあ" is 5 bytes in UTF-8 and い does not fit; "abあい" is 6 in two-byte codes.
        {"word wrap at 6 bytes",
         TransformKind::WordWrap,
         {u"abあいうx"_s, u"短い"_s, u"ok"_s},
         true,
         {u"abあ"_s, u"いう"_s, u"x"_s, u"短い"_s, u"ok"_s},
         {u"abあい"_s, u"うx"_s, u"短い"_s, u"ok"_s}},
    };
    for (const Form& f : kForms) {
        const TextForm form = FormOf(f);
        for (const Case& c : cases) {
            TransformOptions o = Options(c.kind, form);
            // Key 削除 with block 2: a line beginning with the key goes together with the line after
            // it, so "削除 b" takes "消える" with it, while "保持 削除  " is kept because the key is not at
            // its start.
            o.rules = UsableRules({{u"削除"_s, 2}});
            // The width only matters to the word-wrap case; the other kinds ignore it.
            o.wrapWidth = 6;
            // Shift_JIS "abあい" is 2+2+2 = 6 bytes and fits, but in UTF-8 "abあ" is already 5 bytes,
            // so い wraps. Cases without a two-byte list expect the same lines in every form.
            const bool twoByte = f.encoding != TextEncoding::Utf8 && !c.expectedTwoByte.isEmpty();
            const QByteArray input = FileOf(form, c.input, c.lastEnds);
            const QByteArray result = Transform(o, input);
            EXPECT_EQ(result, FileOf(form, twoByte ? c.expectedTwoByte : c.expected, c.lastEnds))
                << f.name << ": " << c.name;
        }
    }
}

TEST(TransformFormsTest, InvalidUtf8BytesAreKeptExactly)
{
    TextForm form;
    form.encoding = TextEncoding::Utf8;
    form.lineEnd = LineEnd::Lf;
    const QByteArray input(
        "\xE3\x81\x82\xFF\xC3  \n\xE3\x81  \n\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\x80\x80\n");
    // The trailing spaces after the lone \xFF\xC3 and after the cut \xE3\x81 are removed, while
    // those invalid bytes stay byte for byte.
    TransformOptions trim = Options(TransformKind::RightTrim, form);
    EXPECT_EQ(
        Transform(trim, input),
        QByteArray(
            "\xE3\x81\x82\xFF\xC3\n\xE3\x81\n\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\x80\x80\n"));
    TransformOptions remove = Options(TransformKind::DeleteLines, form);
    // Lines one and three begin with あ and go; line two begins with a cut sequence, so it survives
    // with its spaces.
    remove.rules = UsableRules({{u"あ"_s, 1}});
    EXPECT_EQ(Transform(remove, input), QByteArray("\xE3\x81  \n"));
    // Pieces of 4 bytes: a lone byte is a character of its own; a sequence is never cut.
    TransformOptions wrap = Options(TransformKind::WordWrap, form);
    // \xFF counts 1 byte and あ 3, filling the first 4-byte piece; the next あ plus one z fills the
    // second piece, and the last z is left alone.
    wrap.wrapWidth = 4;
    EXPECT_EQ(Transform(wrap, QByteArray("\xFF\xE3\x81\x82\xE3\x81\x82zz\n")),
              QByteArray("\xFF\xE3\x81\x82\n\xE3\x81\x82z\nz\n"));
}

TEST(TransformFormsTest, LineEndConversionsOfUtf8)
{
    const QByteArray crlf("\xEF\xBB\xBF\xE3\x81\x82\r\nb\r\n");
    const QByteArray lf("\xEF\xBB\xBF\xE3\x81\x82\nb\n");
    // The form is detected from the CR LF file, mark included, and the mark passes through every
    // conversion unchanged.
    const TextForm form = DetectTextForm(crlf);
    EXPECT_EQ(Transform(Options(TransformKind::ToLf, form), crlf), lf);
    EXPECT_EQ(Transform(Options(TransformKind::ToCrLf, DetectTextForm(lf)), lf), crlf);
    EXPECT_EQ(Transform(Options(TransformKind::RemoveLineEnds, form), crlf),
              QByteArray("\xEF\xBB\xBF\xE3\x81\x82"
                         "b"));
}

TEST(TransformFormsTest, Utf8SavedInShiftJisCountsWhatItLacks)
{
    for (const bool bom : {false, true}) {
        TextForm form;
        form.encoding = TextEncoding::Utf8;
        form.lineEnd = LineEnd::Lf;
        form.bom = bom;
        const QByteArray input = FileOf(form, {u"日本語 ü"_s, u"한국어"_s, u"ｶﾅ〜"_s}, false);
        int64_t lost = 0;
        const QByteArray result = Transform(Options(TransformKind::SaveCode, form), input, &lost);
        // ü and the three Hangul characters become "?", which makes four lost. The mark is not
        // written, and the last line stays without an end.
        EXPECT_EQ(result, ToSjis(u"日本語 ?\n???\nｶﾅ〜")) << "no mark, the line end kept";
        EXPECT_EQ(lost, 4);
    }
    EXPECT_EQ(LostCharactersText(u"a.txt"_s, 4),
              u"「a.txt」の Shift_JIS にない文字 4 個を「?」にしました。"_s);
}

TEST(TransformFormsTest, DetectedEucJpSavedAsTheCodeItWasFoundIn)
{
    TextForm form;
    form.encoding = TextEncoding::EucJp;
    form.lineEnd = LineEnd::Lf;
    const QByteArray input = FileOf(form, {u"日本語"_s, u"かな"_s});
    // The detected EUC-JP text comes out as the Shift_JIS bytes of the same lines.
    EXPECT_EQ(Transform(Options(TransformKind::SaveCode, form), input), ToSjis(u"日本語\nかな\n"));
}
