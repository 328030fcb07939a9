/*
 * Checks the binary runs: writing binary display (.B), extended (.K) and dump (.DMP) files from a
 * source, and restoring the bytes from display files. Each test builds a Fixture, which pairs an
 * AppState built on a ScriptedPrompter with a temporary directory, and writes seeded random bytes
 * as the source. Tests that drive whole runs set BusyFlag first, because clearing it from the
 * progress callback is what stops a run at its next step. The same callback is used to shrink the
 * source mid-run and check the error raised. Restores are checked against LF-only, CR-only and
 * UTF-16 copies of the text. Output naming is checked through the file names queued on the
 * prompter.
 */
#include "binary/BinaryRuns.h"

#include "binary/BinaryFormats.h"
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/RuntimeError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace kolbran;

namespace {

// prompter is declared before state because state is constructed from it, and members initialise
// in declaration order.
struct Fixture {
    test::ScriptedPrompter prompter;
    AppState state{prompter};
    QTemporaryDir dir;

    // Returns the full path so callers can pass it straight to a run. A failed open is a non-fatal
    // expectation, so the test carries on and fails later at its comparison.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Reads the whole file; on a failed open the name goes into the failure message and the result
    // is empty.
    QByteArray Read(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// The same seed always gives the same bytes, each in [0, alphabet). With alphabet 2 only bytes 0
// and 1 occur, so long runs of equal bytes appear.
QByteArray RandomBytes(int n, quint32 seed, int alphabet)
{
    QRandomGenerator random(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(random.bounded(alphabet));
    return b;
}

}  // namespace

TEST(BinaryRuns, RoundTripsThroughBinaryDisplayAndExtendedFiles)
{
    Fixture f;
    f.state.BusyFlag = true;
    // The sizes sit on each side of 64 (one display line), 92, 512 (one record), 1024, plus one
    // larger source that needs many records.
    const int sizes[] = {1, 2, 63, 64, 65, 91, 92, 511, 512, 513, 1023, 1024, 1025, 4096, 70001};
    quint32 seed = 7;
    for (int size : sizes) {
        // Runs of equal bytes are common with a small alphabet.
        for (int alphabet : {256, 2}) {
            // ++seed gives every size and alphabet pair its own data.
            const QByteArray data = RandomBytes(size, ++seed, alphabet);
            const QString source = f.Write(QStringLiteral("src.bin"), data);

            WriteBinaryDisplayFile(f.state, source, f.Path(QStringLiteral("src.B")), {});
            const QByteArray b = f.Read(QStringLiteral("src.B"));
            // Each byte is two hex digits and each started group of 64 bytes ends in a CR LF. For
            // size 65: 2*65 + 2*2 = 134.
            EXPECT_EQ(b.size(), 2 * size + 2 * ((size + 63) / 64));
            // The false argument reads the file as a plain binary display file, not the extended
            // form.
            RestoreFromFile(f.state, f.Path(QStringLiteral("src.B")), f.Path(QStringLiteral("b.XXX")), false, {});
            EXPECT_EQ(f.Read(QStringLiteral("b.XXX")), data) << size;

            for (int width : {100, 130}) {
                // Each pass rewrites the same src.K at a different line width, and the restore
                // must give the data back at both widths.
                WriteExtendedFile(f.state, source, f.Path(QStringLiteral("src.K")), width, 32, {});
                RestoreFromFile(f.state, f.Path(QStringLiteral("src.K")), f.Path(QStringLiteral("k.XXX")), true, {});
                EXPECT_EQ(f.Read(QStringLiteral("k.XXX")), data) << size << ' ' << width;
            }
        }
    }
}

TEST(BinaryRuns, RestoreFromUtf16Text)
{
    Fixture f;
    f.state.BusyFlag = true;
    const QByteArray data = RandomBytes(300, 3, 256);
    QByteArray b;
    // Records of at most 512 bytes are built by hand; 300 bytes make one record of 300.
    for (qsizetype i = 0; i < data.size(); i += 512)
        AppendBinaryDisplayRecord(b, QByteArrayView(data).sliced(i, std::min<qsizetype>(512, data.size() - i)));
    // FF FE is the UTF-16 little-endian byte order mark. The display text is plain ASCII, so
    // fromLatin1 carries it over unchanged.
    const QString path = f.Write(QStringLiteral("u.B"), QByteArray("\xFF\xFE") + ToUtf16Le(QString::fromLatin1(b)));
    RestoreFromFile(f.state, path, f.Path(QStringLiteral("u.XXX")), false, {});
    EXPECT_EQ(f.Read(QStringLiteral("u.XXX")), data);
}

TEST(BinaryRuns, RestoreFromLfAndCrLinesGivesTheBytesBack)
{
    // A display file whose CR LFs became LF (or CR) on its way: an odd line end would make
    // every pair after it one character off.
    Fixture f;
    f.state.BusyFlag = true;
    const QByteArray data = RandomBytes(5000, 11, 256);
    const QString source = f.Write(QStringLiteral("src.bin"), data);
    for (const bool extended : {false, true}) {
        const QString display = f.Path(extended ? QStringLiteral("src.K") : QStringLiteral("src.B"));
        if (extended)
            WriteExtendedFile(f.state, source, display, 100, 32, {});
        else
            WriteBinaryDisplayFile(f.state, source, display, {});
        // This is the file as written, with CR LF line ends.
        const QByteArray crlf = f.Read(QFileInfo(display).fileName());
        for (const char* end : {"\n", "\r"}) {
            QByteArray text = crlf;
            // Every CR LF becomes the single end under test.
            text.replace("\r\n", end);
            const QString path = f.Write(QStringLiteral("x.txt"), text);
            RestoreFromFile(f.state, path, f.Path(QStringLiteral("x.XXX")), extended, {});
            EXPECT_EQ(f.Read(QStringLiteral("x.XXX")), data) << extended << ' ' << (end[0] == '\n' ? "LF" : "CR");
        }
    }
}

TEST(BinaryRuns, RestoreFromLinesReadsMarkersAndStopsOnALeadingOne)
{
    Fixture f;
    // The first line alone restores to five 0x41 bytes, and the second to one 0x42.
    const QStringList lines = {QStringLiteral("41-4\r\n"), QStringLiteral("42\r\n")};
    RestoreFromLines(f.state, 2, 10, [&](LineNumber n) { return lines[n - 1]; },
                     f.Path(QStringLiteral("d.XXX")), {});
    EXPECT_EQ(f.Read(QStringLiteral("d.XXX")), QByteArray("AAAAAB"));

    // The second line begins with the marker, which the restore rejects. Its error number maps to
    // the message ending in ( 5 ).
    const QStringList bad = {QStringLiteral("41\r\n"), QStringLiteral("-441\r\n")};
    try {
        RestoreFromLines(f.state, 2, 10, [&](LineNumber n) { return bad[n - 1]; },
                         f.Path(QStringLiteral("e.XXX")), {});
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(RestoreErrorMessage(e.Number()),
                  QStringLiteral(u"ﾊﾞｲﾅﾘ表示ﾌｧｲﾙではないようです。確認してください。( 5 )"));
    }
    // The second argument true selects the cancel wording for number 52.
    EXPECT_EQ(RestoreErrorMessage(52, true), QStringLiteral(u"復元途中でキャンセルされました。( 52 )"));
}

TEST(BinaryRuns, DumpFileIsTheRecordsOfEveryPage)
{
    Fixture f;
    f.state.BusyFlag = true;
    const QByteArray data = RandomBytes(1000, 11, 256);
    const QString source = f.Write(QStringLiteral("d.bin"), data);
    // Whatever the page size, the dump file holds the records of every page. Only the text of page
    // 1 depends on pageBytes.
    for (int pageBytes : {512, 1024}) {
        DumpLayout layout;
        layout.pageBytes = pageBytes;
        WriteDumpFile(f.state, source, f.Path(QStringLiteral("d.DMP")), layout, 31, {});
        // 1000 bytes are record 1 of 512 and record 2, marked last, of 488.
        const QString expected = DumpRecordText(data.first(512), 1, false, layout) +
                                 DumpRecordText(data.sliced(512), 2, true, layout);
        EXPECT_EQ(f.Read(QStringLiteral("d.DMP")), ToSjis(expected)) << pageBytes;
        // With 512-byte pages, page 1 is record 1 only; with 1024-byte pages it is both records.
        EXPECT_EQ(DumpPageTextOfFile(source, data.size(), 1, layout),
                  pageBytes == 1024 ? expected : DumpRecordText(data.first(512), 1, false, layout));
    }
}

TEST(BinaryRuns, ClearedBusyFlagStopsAtTheNextStep)
{
    Fixture f;
    f.state.BusyFlag = true;
    // 100 records of 512 bytes.
    const QByteArray data = RandomBytes(512 * 100, 5, 256);
    const QString source = f.Write(QStringLiteral("c.bin"), data);
    int reports = 0;
    const qint64 done = WriteBinaryDisplayFile(f.state, source, f.Path(QStringLiteral("c.B")),
                                               [&](qint64 i, qint64 total) {
                                                   ++reports;
                                                   EXPECT_EQ(total, 100);
                                                   EXPECT_EQ(i, 32);
                                                   f.state.BusyFlag = false;
                                               });
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(done, 32);
    // The file holds 32 records, each of 8 lines of 64 bytes, and each line is 128 hex digits plus
    // CR LF (130 characters).
    EXPECT_EQ(f.Read(QStringLiteral("c.B")).size(), 32 * 8 * 130);

    // The extended run writes its pending marker when it stops.
    f.state.BusyFlag = true;
    const QString zeros = f.Write(QStringLiteral("z.bin"), QByteArray(1024 * 40, '\0'));
    WriteExtendedFile(f.state, zeros, f.Path(QStringLiteral("z.K")), 100, 31,
                      [&](qint64, qint64) { f.state.BusyFlag = false; });
    f.state.BusyFlag = true;
    RestoreFromFile(f.state, f.Path(QStringLiteral("z.K")), f.Path(QStringLiteral("z.XXX")), true, {});
    // The stopped run still yields a readable K file, which restores to 31 KiB of zeros.
    EXPECT_EQ(f.Read(QStringLiteral("z.XXX")), QByteArray(1024 * 31, '\0'));
}

TEST(BinaryRuns, ASourceCutShortDuringTheRunEndsInError62)
{
    // Past the first read-ahead block, so that the cut at the first progress step comes
    // between two reads; cut to nothing and to a size beyond what was read.
    using Run = std::function<void(AppState&, const QString&, const QString&, const ProgressFn&)>;
    // The three writers are wrapped to one signature so that the same cut checks run against each.
    const std::pair<const char*, Run> runs[] = {
        {"dump", [](AppState& s, const QString& from, const QString& to,
                    const ProgressFn& p) { WriteDumpFile(s, from, to, DumpLayout{}, 31, p); }},
        {"binary display", [](AppState& s, const QString& from, const QString& to,
                              const ProgressFn& p) { WriteBinaryDisplayFile(s, from, to, p); }},
        {"extended", [](AppState& s, const QString& from, const QString& to,
                        const ProgressFn& p) { WriteExtendedFile(s, from, to, 100, 31, p); }},
    };
    for (const auto& [name, run] : runs) {
        // Cutting to 0 and to 1,500,001 both leave the file shorter than the 3,000,000 bytes the
        // run set out to read.
        for (const qint64 cutTo : {qint64(0), qint64(1'500'001)}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cutTo));
            Fixture f;
            f.state.BusyFlag = true;
            const QString source = f.Write(QStringLiteral("s.bin"), RandomBytes(3'000'000, 17, 256));
            bool cut = false;
            try {
                // The resize happens once, at the first progress report, and cut records whether
                // it succeeded.
                run(f.state, source, f.Path(QStringLiteral("out")), [&](qint64, qint64) {
                    if (!cut)
                        cut = QFile::resize(source, cutTo);
                });
                ADD_FAILURE() << "the shorter file was read as if whole";
            } catch (const RuntimeError& e) {
                // The run must fail with InputPastEnd rather than write a result from the shorter
                // file.
                EXPECT_EQ(e.Number(), Err::InputPastEnd);
            }
            EXPECT_TRUE(cut);
            // The partial output must be gone once the run has failed.
            EXPECT_FALSE(QFile::exists(f.Path(QStringLiteral("out"))));
        }
    }
}

TEST(BinaryRuns, OutputNameSteps)
{
    Fixture f;
    const QString source = f.Write(QStringLiteral("a.txt"), "x");
    // Cancelled dialog: nothing.
    EXPECT_TRUE(ChooseOutputPath(f.state, source, OutputKind::BinaryDisplay, OutputCaller::BinaryView).isEmpty());
    ASSERT_EQ(f.prompter.prompts.size(), 1);
    EXPECT_EQ(f.prompter.prompts[0].request.title, QStringLiteral(u"バイナリ表示ファイルの生成"));
    // The source extension is swapped for B in the name offered.
    EXPECT_EQ(f.prompter.prompts[0].request.initialName, QStringLiteral("a.B"));

    // Same name as the source.
    f.prompter.fileNames.enqueue(source);
    // Choosing the source itself brings a warning with kSameNameMessage and an empty result.
    EXPECT_TRUE(ChooseOutputPath(f.state, source, OutputKind::Restore, OutputCaller::ConversionDialog).isEmpty());
    EXPECT_EQ(f.prompter.prompts.last().text, kSameNameMessage);
    EXPECT_EQ(f.prompter.prompts.last().icon, MsgIcon::Warning);
    // The second dialog, a Restore called from ConversionDialog, opens on filter 3.
    EXPECT_EQ(f.prompter.prompts[1].request.filterIndex, 3);

    // An existing target whose overwrite is declined.
    const QString existing = f.Write(QStringLiteral("a.B"), "old");
    f.prompter.fileNames.enqueue(existing);
    EXPECT_TRUE(ChooseOutputPath(f.state, source, OutputKind::BinaryDisplay, OutputCaller::ConversionDialog).isEmpty());
    // The declined overwrite leaves the old content in place.
    EXPECT_EQ(f.Read(QStringLiteral("a.B")), QByteArray("old"));

    f.prompter.fileNames.enqueue(f.Path(QStringLiteral("new.B")));
    EXPECT_EQ(ChooseOutputPath(f.state, source, OutputKind::BinaryDisplay, OutputCaller::ConversionDialog),
              f.Path(QStringLiteral("new.B")));
}
