/*
 * Tests the viewer's settings storage. KOLBRAN.DAT holds a fixed-size little-endian record:
 * first-run values, encode and decode, upgrade steps by stored version, load corrections, and
 * damaged or read-only files. KOLBRAN.INI is a quoted Shift_JIS text file holding the recent
 * files, tab width, print values and era table. Delete-line rules sit in 64-byte records after the
 * settings record, with a KOLBRAN.KEY side file for keys Shift_JIS cannot hold. Tests either call
 * LoadSettings and SaveSettings on a temporary folder or use the lower-level encode, decode and
 * correction functions. They then check fields, or raw bytes at fixed offsets.
 */
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Settings.h"

#include "common/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <functional>

using namespace kolbran;

namespace {

// A fixed day passed to SetFirstRunValues and LoadSettings, so the date text written at offset 20
// is predictable.
const QDate kToday(2026, 12, 10);

// A file that cannot be opened reads as an empty array, and the offset helpers must not be used on
// it.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ASSERT inside a void helper ends only the helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// These readers do no bounds check. The array must hold offset plus the value's size in bytes.
int I16(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint16>(b.constData() + offset);
}
qint32 I32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}
// The 32 bits are copied into a float with memcpy to reinterpret them without aliasing a pointer.
float F32(const QByteArray& b, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(b.constData() + offset);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
// v is cut to 16 bits before it is stored.
void Set16(QByteArray& b, int offset, int v)
{
    qToLittleEndian<qint16>(qint16(v), b.data() + offset);
}

// A record as the program writes it on first run, with changes made by `edit`.
QByteArray FirstRunRecord(const std::function<void(ViewerSettings&)>& edit = {})
{
    ViewerSettings s;
    SetFirstRunValues(s, kToday);
    // The edit runs after the first-run values, so it can override any of them. An empty function
    // leaves the record as first run writes it.
    if (edit)
        edit(s);
    return EncodeSettingsRecord(s);
}

// Each test gets its own empty folder, deleted when the Folder goes out of scope. Dat and Ini name
// the two files inside it.
struct Folder {
    QTemporaryDir dir;
    QString Dat() const { return dir.filePath(QStringLiteral("KOLBRAN.DAT")); }
    QString Ini() const { return dir.filePath(QStringLiteral("KOLBRAN.INI")); }
};

}  // namespace

// On an empty folder, load reports a first run, creates a zero-byte DAT and writes no INI. Saving
// then fills exactly one kSettingsSlotSize slot.
TEST(Settings, FirstRunCreatesAnEmptyDatAndSavesTheFirstRunRecord)
{
    Folder f;
    ViewerSettings s;
    const SettingsLoadReport report = LoadSettings(s, f.dir.path(), kToday);
    EXPECT_TRUE(report.firstRun);
    EXPECT_TRUE(QFile::exists(f.Dat()));
    EXPECT_EQ(QFileInfo(f.Dat()).size(), 0);
    EXPECT_FALSE(QFile::exists(f.Ini()));
    EXPECT_EQ(s.TabWidth, 4);
    EXPECT_EQ(s.EraTable.size(), 5);

    SaveSettings(s);
    const QByteArray b = ReadFile(f.Dat());
    ASSERT_EQ(b.size(), kSettingsSlotSize);
    // The 16-bit words expected at each offset. The gaps hold a float at 12 and 116, 32-bit
    // colours at 120 and 124, and space-padded Shift_JIS text at 20, 32, 58, 142 and 164.
    const struct {
        int offset;
        int value;
    } words[] = {
        {0, 241}, {2, 0},   {4, -99}, {6, -1},   {8, 32},  {10, 0},  {16, 0},  {18, 0},  {30, 0},
        {66, 0},  {68, 0},  {70, 0},  {72, 0},   {74, 0},  {76, -1}, {78, 1},  {80, -1}, {82, 80},
        {84, 120}, {86, 240}, {88, 0}, {90, 4},  {92, 1},  {94, 1},  {96, 1},  {98, 1},  {100, 0},
        {102, 0}, {104, 0}, {112, 0}, {114, 0},  {128, 7}, {130, 0}, {132, -1}, {134, 10}, {136, 4},
        {138, 0}, {140, 0}, {144, 0}, {146, 5},  {148, 2}, {150, 0}, {152, 0}, {154, 0}, {156, 0},
        {158, 0}, {160, 0}, {162, 0}, {254, 0},  {256, 0}, {258, 0},
    };
    for (const auto& w : words)
        EXPECT_EQ(I16(b, w.offset), w.value) << "offset " << w.offset;
    EXPECT_EQ(F32(b, 12), 10.5f);
    EXPECT_EQ(F32(b, 116), 0.0f);
    EXPECT_EQ(I32(b, 120), 0xFFFFFF);
    EXPECT_EQ(I32(b, 124), 0);
    EXPECT_EQ(b.mid(20, 10), QByteArray("12-10-2026"));
    EXPECT_EQ(b.mid(32, 26), ToSjis(QStringLiteral(u"ＭＳ 明朝")).leftJustified(26, ' '));
    EXPECT_EQ(b.mid(58, 8), QByteArray("10.5    "));
    EXPECT_EQ(b.mid(142, 2), QByteArray("  "));
    EXPECT_EQ(b.mid(164, 90), QByteArray(90, ' '));
    // The kRuleLayoutMarker text follows at offset 260.
    EXPECT_EQ(b.mid(260, int(std::strlen(kRuleLayoutMarker))), QByteArray(kRuleLayoutMarker));
}

TEST(Settings, RecordRoundTripsEveryField)
{
    // Distinct values in every field: decoding the bytes and encoding again gives them back.
    QByteArray bytes(kSettingsRecordSize, '\0');
    // Each 16-bit word gets 1000 plus its offset, so any field read or written at the wrong place
    // shows up.
    for (int i = 0; i < kSettingsRecordSize; i += 2)
        Set16(bytes, i, 1000 + i);
    const struct {
        int offset;
        int length;
        QString text;
    } strings[] = {
        {20, 10, QStringLiteral("01-02-2003")}, {32, 26, QStringLiteral(u"標準ゴシック")},
        {58, 8, QStringLiteral("12")},          {142, 2, QStringLiteral("  ")},
        {164, 30, QStringLiteral("x")},         {194, 60, QStringLiteral(u"予備")},
    };
    for (const auto& s : strings)
        bytes.replace(s.offset, s.length, ToSjis(s.text).leftJustified(s.length, ' '));
    float size = 12.75f;
    std::memcpy(bytes.data() + 12, &size, 4);
    // These words get 0 or -1 instead of the pattern. The round trip then also needs the encoder
    // to give them back unchanged.
    Set16(bytes, 6, -1);
    Set16(bytes, 74, 0);
    Set16(bytes, 76, -1);
    Set16(bytes, 80, -1);
    Set16(bytes, 10, 0);
    Set16(bytes, 258, 0);
    Set16(bytes, 254, 0);  // QuietLoad, which is never written as anything else
    ViewerSettings s;
    DecodeSettingsRecord(bytes, s);
    EXPECT_EQ(s.PrintFontName, QStringLiteral(u"標準ゴシック"));
    EXPECT_EQ(s.FontSize, 12.75f);
    // 1256 is 1000 plus 256, so DebugFlags is read from offset 256.
    EXPECT_EQ(s.DebugFlags, 1256);
    EXPECT_EQ(EncodeSettingsRecord(s), bytes);
    // A QuietLoad set after decoding still encodes as two zero bytes.
    s.QuietLoad = 1;  // set while a tool loads: never written
    EXPECT_EQ(EncodeSettingsRecord(s).mid(254, 2), QByteArray(2, '\0'));
}

TEST(Settings, StringsAreCutOnACharacterBoundaryAndPadded)
{
    ViewerSettings s;
    SetFirstRunValues(s, kToday);
    s.PrintFontSize = QStringLiteral(u"１２３４５");  // 10 bytes into 8
    const QByteArray b = EncodeSettingsRecord(s);
    // The cut falls between characters: four two-byte digits fill the eight bytes, and no half
    // character is kept.
    EXPECT_EQ(b.mid(58, 8), ToSjis(QStringLiteral(u"１２３４")));
    s.PrintFontSize = QStringLiteral(u"あaいう");  // 7 bytes: the last one a blank
    EXPECT_EQ(EncodeSettingsRecord(s).mid(58, 8), ToSjis(QStringLiteral(u"あaいう ")));
}

TEST(Settings, UpgradeStepsByStoredVersion)
{
    // A record with non-default values everywhere the upgrade steps write.
    auto old = [](int version) {
        // Each value differs from first run where an upgrade step writes. RecentCount 0 keeps the
        // INI from being read, so only the record matters.
        return FirstRunRecord([version](ViewerSettings& s) {
            s.RecordVersion = qint16(version);
            s.BackColor = 0x123456;
            s.ForeColor = 0x654321;
            s.NoBackup = false;
            s.StartupAnimation = 0;
            s.BrowserAttributeFilter = {0, 0, 0, 0, 0};
            s.OldBackColorIndex = 9;
            s.OldForeColorIndex = 4;
            s.PrintHeader = 1;
            s.PrintColumnOption = 3;
            s.PrintLeftMargin = 20;
            s.AlbumGridA = 9;
            s.AlbumOption = 3;
            s.ScrollBarLeft = 1;
            s.PrintLineNumberWidth = 6;
            s.RecentCount = 0;
        });
    };
    // Each case says which upgrade steps must run for that stored version. From 10 to 241 the
    // steps drop out in order. A stored 32761 runs only step 1.
    const struct {
        int version;
        bool white;        // step 1
        bool animation;    // step 2
        bool palette;      // step 4
        bool print;        // step 5
        bool album;        // step 6
        bool scrollLeft0;  // step 7
        bool lineNumber4;  // step 8
    } cases[] = {
        {10, true, true, true, true, true, true, true},
        {16, false, true, true, true, true, true, true},
        {21, false, false, true, true, true, true, true},
        {211, false, false, false, true, true, true, true},
        {226, false, false, false, false, true, true, true},
        {231, false, false, false, false, false, true, true},
        {232, false, false, false, false, false, false, true},
        {241, false, false, false, false, false, false, false},
        {32761, true, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Folder f;
        WriteFile(f.Dat(), old(c.version));
        ViewerSettings s;
        const SettingsLoadReport report = LoadSettings(s, f.dir.path(), kToday);
        EXPECT_FALSE(report.firstRun);
        EXPECT_EQ(report.storedVersion, c.version);
        EXPECT_EQ(s.RecordVersion, 241);
        // The palette step comes after step 1 and decides the colours when it runs.
        const qint32 back = c.palette ? 0xFF0000 : c.white ? 0xFFFFFF : 0x123456;
        // When it runs, the palette step turns index 9 into BGR 0xFF0000 and index 4 into
        // 0x000080, matching PaletteColor(9) = (0, 0, 255). Otherwise step 1 gives 0xFFFFFF, or
        // the stored 0x123456 stays.
        EXPECT_EQ(s.BackColor, back);
        EXPECT_EQ(s.ForeColor, c.palette ? 0x000080 : 0x654321);
        EXPECT_EQ(s.NoBackup, c.white);
        EXPECT_EQ(s.StartupAnimation, c.animation ? 1 : 0);
        EXPECT_EQ(s.BrowserAttributeFilter[2], c.animation ? 1 : 0);
        EXPECT_EQ(s.PrintHeader, c.print ? 7 : 1);
        EXPECT_EQ(s.PrintColumnOption, c.print ? -1 : 3);
        EXPECT_EQ(s.PrintLeftMargin, c.print ? 10 : 20);
        EXPECT_EQ(s.AlbumGridA, c.album ? 5 : 9);
        EXPECT_EQ(s.AlbumOption, c.album ? 0 : 3);
        EXPECT_EQ(s.ScrollBarLeft, c.scrollLeft0 ? 0 : 1);
        EXPECT_EQ(s.PrintLineNumberWidth, c.lineNumber4 ? 4 : 6);
    }
}

// Stored version 200 runs the palette step and the print step. Palette index 99 makes the palette
// step fail: it is reported once in skippedSteps and leaves the first-run colour 0xFFFFFF. The
// print step still sets PrintHeader to 7.
TEST(Settings, AFailingUpgradeStepIsSkippedAndTheOthersRun)
{
    Folder f;
    WriteFile(f.Dat(), FirstRunRecord([](ViewerSettings& s) {
                  s.RecordVersion = 200;
                  s.OldBackColorIndex = 99;  // no such palette colour
                  s.PrintHeader = 1;
                  s.RecentCount = 0;
              }));
    ViewerSettings s;
    const SettingsLoadReport report = LoadSettings(s, f.dir.path(), kToday);
    EXPECT_EQ(report.skippedSteps.size(), 1);
    EXPECT_EQ(s.BackColor, 0xFFFFFF);
    EXPECT_EQ(s.PrintHeader, 7);
}

TEST(Settings, LoadCorrectionsAtTheirBounds)
{
    // Each case stores one value over the first-run values, runs ApplyLoadCorrections and reads
    // the field back.
    const struct {
        const char* name;
        std::function<void(ViewerSettings&, int)> set;
        std::function<int(const ViewerSettings&)> get;
        int stored;
        int expected;
    } cases[] = {
        {"lines", [](ViewerSettings& s, int v) { s.LinesPerScreen = qint16(v); s.FontSize = 12; },
         [](const ViewerSettings& s) { return int(s.LinesPerScreen * 100 + s.FontSize * 2); }, 21,
         3221},
        {"lines", [](ViewerSettings& s, int v) { s.LinesPerScreen = qint16(v); s.FontSize = 12; },
         [](const ViewerSettings& s) { return int(s.LinesPerScreen * 100 + s.FontSize * 2); }, 57,
         3221},
        {"lines", [](ViewerSettings& s, int v) { s.LinesPerScreen = qint16(v); s.FontSize = 12; },
         [](const ViewerSettings& s) { return int(s.LinesPerScreen * 100 + s.FontSize * 2); }, 22,
         2224},
        {"lines", [](ViewerSettings& s, int v) { s.LinesPerScreen = qint16(v); s.FontSize = 12; },
         [](const ViewerSettings& s) { return int(s.LinesPerScreen * 100 + s.FontSize * 2); }, 56,
         5624},
        {"flag", [](ViewerSettings& s, int v) { s.ReservedFlag = qint16(v); },
         [](const ViewerSettings& s) { return int(s.ReservedFlag); }, 0, 0},
        {"flag", [](ViewerSettings& s, int v) { s.ReservedFlag = qint16(v); },
         [](const ViewerSettings& s) { return int(s.ReservedFlag); }, 2, 1},
        {"flag", [](ViewerSettings& s, int v) { s.ReservedFlag = qint16(v); },
         [](const ViewerSettings& s) { return int(s.ReservedFlag); }, -1, 1},
        {"wrap", [](ViewerSettings& s, int v) { s.WrapWidth = qint16(v); },
         [](const ViewerSettings& s) { return int(s.WrapWidth); }, 1, 80},
        {"wrap", [](ViewerSettings& s, int v) { s.WrapWidth = qint16(v); },
         [](const ViewerSettings& s) { return int(s.WrapWidth); }, 2, 2},
        {"wrap", [](ViewerSettings& s, int v) { s.WrapWidth = qint16(v); },
         [](const ViewerSettings& s) { return int(s.WrapWidth); }, 256, 256},
        {"wrap", [](ViewerSettings& s, int v) { s.WrapWidth = qint16(v); },
         [](const ViewerSettings& s) { return int(s.WrapWidth); }, 257, 80},
        {"browser flag", [](ViewerSettings& s, int v) { s.BrowserFlag = qint16(v); },
         [](const ViewerSettings& s) { return int(s.BrowserFlag); }, 1, 1},
        {"browser flag", [](ViewerSettings& s, int v) { s.BrowserFlag = qint16(v); },
         [](const ViewerSettings& s) { return int(s.BrowserFlag); }, 2, 0},
        {"tab", [](ViewerSettings& s, int v) { s.TabWidth = v; },
         [](const ViewerSettings& s) { return s.TabWidth; }, 0, 4},
        {"tab", [](ViewerSettings& s, int v) { s.TabWidth = v; },
         [](const ViewerSettings& s) { return s.TabWidth; }, 1, 1},
        {"tab", [](ViewerSettings& s, int v) { s.TabWidth = v; },
         [](const ViewerSettings& s) { return s.TabWidth; }, 10, 10},
        {"tab", [](ViewerSettings& s, int v) { s.TabWidth = v; },
         [](const ViewerSettings& s) { return s.TabWidth; }, 11, 4},
        {"view mode", [](ViewerSettings& s, int v) { s.BrowserViewMode = qint16(v); },
         [](const ViewerSettings& s) { return int(s.BrowserViewMode); }, 9, 9},
        {"view mode", [](ViewerSettings& s, int v) { s.BrowserViewMode = qint16(v); },
         [](const ViewerSettings& s) { return int(s.BrowserViewMode); }, 10, 0},
        {"view mode", [](ViewerSettings& s, int v) { s.BrowserViewMode = qint16(v); },
         [](const ViewerSettings& s) { return int(s.BrowserViewMode); }, -1, 0},
        // Font sizes (× 100): the options dialog's list, as realised within half a point.
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 200000, 1050},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 0, 1050},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 975, 975},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 1230, 1230},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 1275, 1050},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 1800, 1800},
        {"font size", [](ViewerSettings& s, int v) { s.FontSize = float(v) / 100; },
         [](const ViewerSettings& s) { return int(std::lround(s.FontSize * 100)); }, 2400, 1050},
        // QuietLoad is a run-time value: a stored 1 would hide every later open.
        {"quiet load", [](ViewerSettings& s, int v) { s.QuietLoad = qint16(v); },
         [](const ViewerSettings& s) { return int(s.QuietLoad); }, 1, 0},
    };
    // The trace names the field and the stored value, so a failing case is easy to find.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        ViewerSettings s;
        SetFirstRunValues(s, kToday);
        c.set(s, c.stored);
        ApplyLoadCorrections(s);
        EXPECT_EQ(c.get(s), c.expected);
    }
}

TEST(Settings, StoredLinesPerScreenOutOfRangeStartsWith32LinesAnd105Points)
{
    Folder f;
    WriteFile(f.Dat(), FirstRunRecord([](ViewerSettings& s) {
                  s.LinesPerScreen = 57;
                  s.FontSize = 14;
                  s.WrapWidth = 1;
                  s.RecentCount = 0;
              }));
    ViewerSettings s;
    LoadSettings(s, f.dir.path(), kToday);
    EXPECT_EQ(s.LinesPerScreen, 32);
    EXPECT_EQ(s.FontSize, 10.5f);
    EXPECT_EQ(s.WrapWidth, 80);
}

TEST(Settings, DamagedAndTruncatedDatFilesStartNormally)
{
    const QByteArray full = FirstRunRecord([](ViewerSettings& s) {
        s.LinesPerScreen = 40;
        s.RecentCount = 0;
    });
    // Missing bytes or out-of-range values fall back to first-run values. Ten bytes still hold the
    // stored version 241 and 40 lines. One byte 0x05 gives stored version 5. 0xEE bytes give
    // 0xEEEE as a signed 16-bit value: 61166 − 65536 = −4370.
    const struct {
        const char* name;
        QByteArray bytes;
        int lines;
        int version;
    } cases[] = {
        {"cut after the lines field", full.left(10), 40, 241},
        {"one byte", QByteArray("\x05", 1), 32, 5},
        {"garbage", QByteArray(300, '\xEE'), 32, -4370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        WriteFile(f.Dat(), c.bytes);
        ViewerSettings s;
        const SettingsLoadReport report = LoadSettings(s, f.dir.path(), kToday);
        EXPECT_FALSE(report.firstRun);
        // Whatever version was stored, loading leaves 241 in memory and saving writes 241 back.
        EXPECT_EQ(report.storedVersion, c.version);
        EXPECT_EQ(s.RecordVersion, 241);
        EXPECT_EQ(s.LinesPerScreen, c.lines);
        EXPECT_GE(s.WrapWidth, 2);
        EXPECT_EQ(s.EraTable.size(), 5);
        SaveSettings(s);
        EXPECT_EQ(I16(ReadFile(f.Dat()), 0), 241);
    }
}

TEST(Settings, IniBytesForAFirstRunFileWithOneRecentPath)
{
    ViewerSettings s;
    SetFirstRunValues(s, kToday);
    s.EraTable = DefaultEraTable();
    MoveToRecentHead(s, QStringLiteral(u"/home/太郎/memo.txt"));
    // Each key is quoted and followed by its count or value, with CR LF line ends and Shift_JIS
    // text. The recent paths follow their count. Each era is a name, a letter, a year, a month and
    // a day.
    const QByteArray expected =
        QByteArray("\"[FileName List]\",1\r\n\"") + ToSjis(QStringLiteral(u"/home/太郎/memo.txt")) +
        "\"\r\n"
        "\"[Img ListPrt]\",4\r\n"
        "\"[Tab Space]\",4\r\n"
        "\"[Prt Bango]\",4\r\n"
        "\"[WAREKI]\",5\r\n\"" +
        ToSjis(QStringLiteral(u"明治")) + "\",\"M\",1868,9,8\r\n\"" + ToSjis(QStringLiteral(u"大正")) +
        "\",\"T\",1912,7,30\r\n\"" + ToSjis(QStringLiteral(u"昭和")) + "\",\"S\",1926,12,25\r\n\"" +
        ToSjis(QStringLiteral(u"平成")) + "\",\"H\",1989,1,8\r\n\"" + ToSjis(QStringLiteral(u"令和")) +
        "\",\"R\",2019,5,1\r\n";
    EXPECT_EQ(IniFileBytes(s), expected);
}

TEST(Settings, IniIsReadBackAfterAddRecentFile)
{
    Folder f;
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    state.SettingsFolder = f.dir.path();
    LoadSettings(state.settings, f.dir.path(), kToday);
    state.settings.TabWidth = 8;
    state.settings.ImageListPrintValue = 6;
    state.settings.EraTable.removeLast();  // the stored table is written as it is
    state.settings.EraTable.append({QStringLiteral(u"令和"), QStringLiteral("R"), 2019, 5, 1});
    // AddRecentFile puts the newest path first, so b comes back before a.
    AddRecentFile(state, QStringLiteral("/tmp/a.txt"));
    AddRecentFile(state, QStringLiteral("/tmp/b.txt"));
    SaveSettings(state.settings);

    ViewerSettings again;
    const SettingsLoadReport report = LoadSettings(again, f.dir.path(), kToday);
    // On failure, the names of any skipped steps are printed.
    EXPECT_TRUE(report.skippedSteps.isEmpty()) << report.skippedSteps.join(u'\n').toStdString();
    EXPECT_EQ(again.RecentFileCount, 2);
    EXPECT_EQ(again.RecentFiles[0], QStringLiteral("/tmp/b.txt"));
    EXPECT_EQ(again.RecentFiles[1], QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(again.TabWidth, 8);
    EXPECT_EQ(again.ImageListPrintValue, 6);
    ASSERT_EQ(again.EraTable.size(), 5);
    EXPECT_EQ(again.EraTable[4].name, QStringLiteral(u"令和"));
    EXPECT_EQ(again.EraTable[4].day, 1);
}

TEST(Settings, IniWithAnEmptyRecentListKeepsTheValuesAfterIt)
{
    // A file written before any file was opened holds "[FileName List]",0: the key that
    // follows is not taken for the count, so the values after it are read.
    Folder f;
    ViewerSettings s;
    LoadSettings(s, f.dir.path(), kToday);
    s.RecentFileCount = 0;
    s.ImageListPrintValue = 16;
    s.TabWidth = 2;
    WriteIniFile(s);

    ViewerSettings again;
    again.IniPath = s.IniPath;
    // An empty result is expected, and the rebuilt INI bytes match the written ones, so a
    // zero-count list reads back to the same file.
    EXPECT_EQ(ReadIniFile(again, 224, false), QString());
    EXPECT_EQ(again.RecentFileCount, 0);
    EXPECT_EQ(again.ImageListPrintValue, 16);
    EXPECT_EQ(again.TabWidth, 2);
    EXPECT_EQ(IniFileBytes(again), IniFileBytes(s));
}

// Paths Shift_JIS cannot hold come back whole after a restart; the others are stored as
// plain Shift_JIS, as before.
TEST(Settings, RecentPathsOutsideShiftJisSurviveARestart)
{
    Folder f;
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    state.SettingsFolder = f.dir.path();
    LoadSettings(state.settings, f.dir.path(), kToday);
    // Paths with é, a double quote, a percent sign, and a plain path whose text contains *UTF8*.
    const QStringList paths{QStringLiteral(u"/tmp/日本語.txt"), QStringLiteral(u"/tmp/café 100%.txt"),
                            QStringLiteral(u"/tmp/\"q\".txt"), QStringLiteral("/tmp/*UTF8*plain.txt")};
    for (const QString& path : paths)
        AddRecentFile(state, path);
    SaveSettings(state.settings);

    ViewerSettings again;
    LoadSettings(again, f.dir.path(), kToday);
    ASSERT_EQ(again.RecentFileCount, 4);
    // The list is newest first, so it reads back in reverse of the order added.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.RecentFiles[i], paths[3 - i]) << i;
    QFile ini(f.dir.filePath(QStringLiteral("KOLBRAN.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    // A path Shift_JIS can hold is written in quotes as plain Shift_JIS. "caf?" must not appear,
    // so é is not replaced by a question mark.
    EXPECT_TRUE(bytes.contains('"' + ToSjis(QStringLiteral(u"/tmp/日本語.txt")) + '"'));
    EXPECT_FALSE(bytes.contains("caf?"));
}

TEST(Settings, DamagedIniStopsReadingAndKeepsWhatWasRead)
{
    // Every INI starts by setting tab 7, so each case shows that values read before the damage are
    // kept.
    const QByteArray head = "\"[Tab Space]\",7\r\n";
    const struct {
        const char* name;
        QByteArray ini;
        int recentCount;
        int tab;
        int eras;
        int printWidth;
    } cases[] = {
        {"ten recent files", head + "\"[FileName List]\",10\r\n\"a\"\r\n\"[Prt Bango]\",6\r\n", 0, 7,
         5, 4},
        {"twelve eras", head + "\"[WAREKI]\",12\r\n\"[Prt Bango]\",6\r\n", 0, 7, 5, 4},
        {"a text where a number belongs", head + "\"[Img ListPrt]\",\"x\"\r\n\"[Prt Bango]\",6\r\n", 0,
         7, 5, 4},
        {"cut inside the list", head + "\"[FileName List]\",3\r\n\"a\"\r\n\"b\"\r\n", 2, 7, 5, 4},
        {"cut inside an era", head + "\"[WAREKI]\",1\r\n\"x\",\"X\",2000\r\n", 0, 7, 5, 4},
        {"unknown keys are skipped", head + "\"[Other]\",1\r\n\"[Prt Bango]\",0\r\n", 0, 7, 5, 4},
        {"zero line-number width becomes 4", head + "\"[Prt Bango]\",0\r\n", 0, 7, 5, 4},
        {"all read", head + "\"[Prt Bango]\",6\r\n\"[FileName List]\",1\r\n\"z\"\r\n", 1, 7, 5, 6},
    };
    // After damage, reading stops: the later Prt Bango value is not read and PrintLineNumberWidth
    // stays 4. A cut list keeps the two paths already read. An unknown key is skipped and reading
    // goes on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        WriteFile(f.Dat(), FirstRunRecord());
        WriteFile(f.Ini(), c.ini);
        ViewerSettings s;
        LoadSettings(s, f.dir.path(), kToday);
        EXPECT_EQ(s.RecentFileCount, c.recentCount);
        EXPECT_EQ(s.TabWidth, c.tab);
        EXPECT_EQ(s.EraTable.size(), c.eras);
        EXPECT_EQ(s.PrintLineNumberWidth, c.printWidth);
        EXPECT_EQ(s.LinesPerScreen, 32);
    }
}

// With RecentCount 0 in the record, the INI is not read at all, so tab and eras keep their
// first-run values.
TEST(Settings, RecentCountZeroLeavesTheIniUnread)
{
    Folder f;
    WriteFile(f.Dat(), FirstRunRecord([](ViewerSettings& s) { s.RecentCount = 0; }));
    WriteFile(f.Ini(), "\"[Tab Space]\",8\r\n\"[WAREKI]\",1\r\n\"x\",\"X\",2000,1,1\r\n");
    ViewerSettings s;
    LoadSettings(s, f.dir.path(), kToday);
    EXPECT_EQ(s.TabWidth, 4);
    EXPECT_EQ(s.EraTable.size(), 5);
}

// Version 223 with an INI of bare quoted paths: the paths become the recent list in file order.
// The rewritten file gives the count on its own line and pads with two empty entries up to
// RecentCount 4 (2 paths + 2 blanks).
TEST(Settings, OldPlainIniIsUpgradedAndRewritten)
{
    Folder f;
    WriteFile(f.Dat(), FirstRunRecord([](ViewerSettings& s) { s.RecordVersion = 223; }));
    WriteFile(f.Ini(), "\"C:\\a.txt\"\r\n\"C:\\b.txt\"\r\n");
    ViewerSettings s;
    LoadSettings(s, f.dir.path(), kToday);
    EXPECT_EQ(s.RecentFileCount, 2);
    EXPECT_EQ(s.RecentFiles[0], QStringLiteral("C:\\a.txt"));
    EXPECT_EQ(s.RecentFiles[1], QStringLiteral("C:\\b.txt"));
    EXPECT_EQ(ReadFile(f.Ini()),
              QByteArray("\"[FileName List]\"\r\n2\r\n\"C:\\a.txt\"\r\n\"C:\\b.txt\"\r\n\"\"\r\n\"\"\r\n"));
}

TEST(Settings, RecentListMovesToHeadDropsTheOldestAndIsCaseSensitive)
{
    ViewerSettings s;
    SetFirstRunValues(s, kToday);
    s.RecentCount = 9;
    for (int i = 1; i <= 9; ++i)
        MoveToRecentHead(s, QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(s.RecentFileCount, 9);
    EXPECT_EQ(s.RecentFiles[0], QStringLiteral("/f9"));
    EXPECT_EQ(s.RecentFiles[8], QStringLiteral("/f1"));

    MoveToRecentHead(s, QStringLiteral("/f10"));  // a tenth file: /f1 falls off
    EXPECT_EQ(s.RecentFileCount, 9);
    EXPECT_EQ(s.RecentFiles[0], QStringLiteral("/f10"));
    EXPECT_FALSE(s.RecentFiles.contains(QStringLiteral("/f1")));

    MoveToRecentHead(s, QStringLiteral("/f5"));  // re-opened: moves up, no duplicate
    // first(9) limits the count to the used slots, so stale entries past the count are not
    // counted.
    EXPECT_EQ(s.RecentFiles.first(9).count(QStringLiteral("/f5")), 1);
    EXPECT_EQ(s.RecentFiles[0], QStringLiteral("/f5"));
    EXPECT_EQ(s.RecentFiles[1], QStringLiteral("/f10"));
    EXPECT_EQ(s.RecentFiles[8], QStringLiteral("/f2"));

    MoveToRecentHead(s, QStringLiteral("/F5"));  // another case is another entry
    EXPECT_EQ(s.RecentFiles[0], QStringLiteral("/F5"));
    EXPECT_EQ(s.RecentFiles[1], QStringLiteral("/f5"));
}

TEST(Settings, RecentListIsLimitedByRecentCount)
{
    ViewerSettings s;
    SetFirstRunValues(s, kToday);  // RecentCount 4
    for (int i = 1; i <= 6; ++i)
        MoveToRecentHead(s, QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(s.RecentFileCount, 4);
    // Captions are "&n " plus the path for n from 1 to the count. With entries present, the
    // separator is visible.
    EXPECT_EQ(RecentFileMenuItems(s).captions,
              (QStringList{QStringLiteral("&1 /f6"), QStringLiteral("&2 /f5"), QStringLiteral("&3 /f4"),
                           QStringLiteral("&4 /f3")}));
    EXPECT_TRUE(RecentFileMenuItems(s).separatorVisible);
}

TEST(Settings, AddRecentFileWithoutPathUsesTheDocumentInTheCurrentFolder)
{
    Folder f;
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    LoadSettings(state.settings, f.dir.path(), kToday);
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(f.dir.path()));
    state.doc.DocumentName = QStringLiteral("memo.txt");
    // An empty path takes DocumentName made absolute against the current folder. The folder is
    // restored before the checks, and the call also writes the INI.
    AddRecentFile(state, QString());
    QDir::setCurrent(saved);
    EXPECT_EQ(state.settings.RecentFiles[0], QDir(f.dir.path()).absoluteFilePath(QStringLiteral("memo.txt")));
    EXPECT_TRUE(QFile::exists(f.Ini()));

    // A name starting with two backslashes is stored unchanged.
    state.doc.DocumentName = QStringLiteral("\\\\server\\share\\a.txt");
    AddRecentFile(state, QString());
    EXPECT_EQ(state.settings.RecentFiles[0], state.doc.DocumentName);
}

TEST(Settings, MenuLabelsAt22And23Characters)
{
    const QString p22 = QStringLiteral("/home/user/docs/ab.txt");
    const QString p23 = QStringLiteral("/home/user/docs/abc.txt");
    ASSERT_EQ(p22.size(), 22);
    EXPECT_EQ(RecentFileLabel(p22), p22);
    // Labels of up to 22 characters are kept. A 23-character path keeps its first 5 and last 16
    // characters around one ellipsis: 5 + 1 + 16 = 22. An empty path gives an empty label.
    EXPECT_EQ(RecentFileLabel(p23), QStringLiteral(u"/home…ser/docs/abc.txt"));
    EXPECT_EQ(RecentFileLabel(p23).size(), 22);
    EXPECT_EQ(RecentFileLabel(QString()), QString());
}

TEST(Settings, IsDebugFlag)
{
    // In these cases, for n from 1 to 4 the result is bit n−1 of flags: 8 with n 4 gives 1, 7 with
    // n 4 gives 0. Flags of −1 give 0. Flags 1 with n 0 gives 1, and n of 5 or −1 gives 0.
    const struct {
        int flags;
        int n;
        int expected;
    } cases[] = {
        {0, 0, 0}, {1, 0, 1}, {-1, 0, 0}, {1, 1, 1}, {1, 2, 0}, {2, 2, 1}, {3, 1, 1}, {4, 3, 1},
        {5, 3, 1}, {7, 2, 1}, {8, 4, 1}, {7, 4, 0}, {7, 5, 0}, {7, -1, 0}, {-1, 1, 0},
    };
    for (const auto& c : cases) {
        ViewerSettings s;
        s.DebugFlags = qint16(c.flags);
        EXPECT_EQ(IsDebugFlag(s, c.n), c.expected) << c.flags << " " << c.n;
    }
}

TEST(Settings, ProgramFilePathAddsOneSeparator)
{
    // A separator is added only when the folder does not already end in one, so "/" and "C:\" do
    // not double it.
    EXPECT_EQ(ProgramFilePath(QStringLiteral("/opt/k"), QStringLiteral("KOLBRAN.DAT")),
              QStringLiteral("/opt/k") + QDir::separator() + QStringLiteral("KOLBRAN.DAT"));
    EXPECT_EQ(ProgramFilePath(QStringLiteral("/"), QStringLiteral("KOLBRAN.DAT")),
              QStringLiteral("/KOLBRAN.DAT"));
    EXPECT_EQ(ProgramFilePath(QStringLiteral("C:\\"), QStringLiteral("KOLBRAN.INI")),
              QStringLiteral("C:\\KOLBRAN.INI"));
}

TEST(Settings, ColoursAndFonts)
{
    // Colour ints are blue-green-red, so 0x0000FF is pure red. Palette indexes outside 0 to 15
    // give black, and font index 4 gives an empty name.
    EXPECT_EQ(ColorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(BgrFromColor(QColor(1, 2, 3)), 0x030201);
    const struct {
        int index;
        QColor colour;
    } palette[] = {{0, QColor(0, 0, 0)},       {1, QColor(0, 0, 128)},     {7, QColor(192, 192, 192)},
                   {8, QColor(128, 128, 128)}, {9, QColor(0, 0, 255)},     {15, QColor(255, 255, 255)},
                   {16, QColor(0, 0, 0)},      {-1, QColor(0, 0, 0)}};
    for (const auto& p : palette)
        EXPECT_EQ(PaletteColor(p.index), p.colour) << p.index;
    EXPECT_EQ(FontNameForIndex(1), QStringLiteral(u"ＭＳ ゴシック"));
    EXPECT_EQ(FontNameForIndex(3), QStringLiteral(u"標準ゴシック"));
    EXPECT_EQ(FontNameForIndex(4), QString());
}

// --- the delete-line rules beside the settings record ---

TEST(SettingsRules, RuleRecordBytes)
{
    // A rule record is 64 bytes: a 48-byte space-padded Shift_JIS key, 14 zero bytes and a 16-bit
    // count at offset 62. A 60-character key of two-byte characters is cut to 48 bytes, which is
    // 24 characters.
    const QByteArray b = EncodeDeleteRule({QStringLiteral("//"), 3});
    ASSERT_EQ(b.size(), 64);
    EXPECT_EQ(b.left(48), QByteArray("//").leftJustified(48, ' '));
    EXPECT_EQ(b.mid(48, 14), QByteArray(14, '\0'));
    EXPECT_EQ(I16(b, 62), 3);
    EXPECT_EQ(DecodeDeleteRule(b), (DeleteRule{QStringLiteral("//"), 3}));
    const QString longKey(60, u'あ');  // cut to 48 bytes: 24 characters
    EXPECT_EQ(DecodeDeleteRule(EncodeDeleteRule({longKey, 1})).key, QString(24, u'あ'));
}

// Settings and rules share KOLBRAN.DAT. Saving settings after the rules must keep the rules, and
// writing rules must keep the settings.
TEST(SettingsRules, NeitherWriteDamagesTheOther)
{
    Folder f;
    ViewerSettings s;
    LoadSettings(s, f.dir.path(), kToday);
    s.DebugFlags = 5;
    SaveSettings(s);
    const QList<DeleteRule> rules = {{QStringLiteral("//"), 3}, {QStringLiteral(u"＃注"), 1},
                                     {QStringLiteral("REM"), 20}};
    WriteDeleteRules(f.Dat(), rules);
    s.DeleteRuleCount = 3;
    s.LinesPerScreen = 40;
    SaveSettings(s);  // after the rules

    // DeleteRuleCapacity counts the rule records stored in the file; the count field is a separate
    // value.
    EXPECT_EQ(DeleteRuleCapacity(f.Dat()), 3);
    EXPECT_EQ(ReadDeleteRules(f.Dat(), 3), rules);
    EXPECT_EQ(ReadDeleteRules(f.Dat(), 2), rules.first(2));
    ViewerSettings again;
    LoadSettings(again, f.dir.path(), kToday);
    EXPECT_EQ(again.DebugFlags, 5);
    EXPECT_EQ(again.LinesPerScreen, 40);
    EXPECT_EQ(again.DeleteRuleCount, 3);

    // Fewer rules registered: the later records stay but the count says what is used.
    WriteDeleteRules(f.Dat(), {{QStringLiteral("#"), 2}});
    EXPECT_EQ(ReadDeleteRules(f.Dat(), 1), (QList<DeleteRule>{{QStringLiteral("#"), 2}}));
    EXPECT_EQ(ReadDeleteRules(f.Dat(), 3)[1], rules[1]);
    LoadSettings(again, f.dir.path(), kToday);
    EXPECT_EQ(again.DebugFlags, 5);
}

// Keys Shift_JIS lacks come back whole through KOLBRAN.KEY; KOLBRAN.DAT keeps the bytes it
// always had for every key (Shift_JIS, "?" for what it lacks).
TEST(SettingsRules, KeysShiftJisLacksComeBackWhole)
{
    const DeleteRule sjis{QStringLiteral(u"＃注"), 1}, ascii{QStringLiteral("//"), 3},
        hangul{QStringLiteral(u"한국어"), 2}, emoji{QStringLiteral(u"😀 memo"), 1},
        mixed{QStringLiteral(u"注意 한글😀x"), 4};
    const struct {
        const char* name;
        QList<DeleteRule> rules;
        bool sideFile;
    } cases[] = {
        {"Shift_JIS only", {ascii, sjis}, false},
        {"Hangul", {hangul}, true},
        {"emoji", {emoji}, true},
        {"mixed", {ascii, hangul, sjis, emoji, mixed}, true},
    };
    // The side file exists only when some key is outside Shift_JIS. Each rule record in
    // KOLBRAN.DAT still holds the EncodeDeleteRule bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        const QString keys = f.dir.filePath(QStringLiteral("KOLBRAN.KEY"));
        WriteDeleteRules(f.Dat(), c.rules);
        EXPECT_EQ(ReadDeleteRules(f.Dat(), int(c.rules.size())), c.rules);
        EXPECT_EQ(QFile::exists(keys), c.sideFile);
        const QByteArray dat = ReadFile(f.Dat());
        for (qsizetype k = 0; k < c.rules.size(); ++k)
            EXPECT_EQ(dat.mid(kRuleAreaStart + 64 * k, 64), EncodeDeleteRule(c.rules[k])) << k;

        // Shift_JIS keys registered in every place: the side file goes.
        const QList<DeleteRule> plain(c.rules.size(), ascii);
        WriteDeleteRules(f.Dat(), plain);
        EXPECT_FALSE(QFile::exists(keys));
        EXPECT_EQ(ReadDeleteRules(f.Dat(), int(plain.size())), plain);
    }
}

TEST(SettingsRules, WithoutAMatchingSideEntryTheRecordsKeyIsRead)
{
    const QList<DeleteRule> rules = {{QStringLiteral("//"), 3},
                                     {QStringLiteral(u"한국어"), 2},
                                     {QStringLiteral(u"😀"), 1},
                                     {QStringLiteral(u"注한"), 5}};
    QList<DeleteRule> asRecords;  // what KOLBRAN.DAT alone gives back
    for (const DeleteRule& r : rules)
        asRecords.append(DecodeDeleteRule(EncodeDeleteRule(r)));
    // At least one key must lose characters in a record. Otherwise the side file and the records
    // could not be told apart.
    ASSERT_NE(asRecords, rules);

    // Each case damages the side file or a record. A side entry counts only while it is valid JSON
    // of the right kinds and its record still has the key and count it was written for. Otherwise
    // the record's own key is read. When the count of record 4 changes, only that record falls
    // back.
    const struct {
        const char* name;
        std::function<void(const QString& dat, const QString& keys)> damage;
        QList<DeleteRule> expected;
    } cases[] = {
        {"missing", [](const QString&, const QString& keys) { QFile::remove(keys); }, asRecords},
        {"not JSON",
         [](const QString&, const QString& keys) { WriteFile(keys, "{\"rules\": [{\"rule\": 2,"); },
         asRecords},
        {"empty", [](const QString&, const QString& keys) { WriteFile(keys, {}); }, asRecords},
        {"a folder",
         [](const QString&, const QString& keys) {
             QFile::remove(keys);
             QDir().mkdir(keys);
         },
         asRecords},
        {"wrong kinds",
         [](const QString&, const QString& keys) {
             WriteFile(
                 keys,
                 R"({"rules": [{"rule": "2", "count": 2, "key": "x"}, 7, {"rule": 3, "count": 1, "key": 5}]})");
         },
         asRecords},
        {"a key that is not the record's",
         [](const QString&, const QString& keys) {
             WriteFile(keys, QStringLiteral(
                                 u"{\"rules\": [{\"rule\": 2, \"count\": 2, \"key\": \"한국\"}]}")
                                 .toUtf8());
         },
         asRecords},
        {"record 2 rewritten by an older program",
         [&](const QString& dat, const QString&) {
             QByteArray bytes = ReadFile(dat);
             bytes.replace(kRuleAreaStart + 64, 64, EncodeDeleteRule({QStringLiteral("REM"), 2}));
             WriteFile(dat, bytes);
         },
         {rules[0], {QStringLiteral("REM"), 2}, rules[2], rules[3]}},
        {"count of record 4 changed by an older program",
         [&](const QString& dat, const QString&) {
             QByteArray bytes = ReadFile(dat);
             bytes.replace(kRuleAreaStart + 64 * 3, 64, EncodeDeleteRule({rules[3].key, 6}));
             WriteFile(dat, bytes);
         },
         {rules[0], rules[1], rules[2], {asRecords[3].key, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        const QString keys = f.dir.filePath(QStringLiteral("KOLBRAN.KEY"));
        WriteDeleteRules(f.Dat(), rules);
        ASSERT_EQ(ReadDeleteRules(f.Dat(), 4), rules);
        c.damage(f.Dat(), keys);
        EXPECT_EQ(ReadDeleteRules(f.Dat(), 4), c.expected);
    }

    // Fewer rules registered: the later records stay, and their whole keys with them.
    Folder f;
    WriteDeleteRules(f.Dat(), rules);
    WriteDeleteRules(f.Dat(), {{QStringLiteral("#"), 2}});
    EXPECT_EQ(ReadDeleteRules(f.Dat(), 4),
              (QList<DeleteRule>{{QStringLiteral("#"), 2}, rules[1], rules[2], rules[3]}));
}

TEST(SettingsRules, OldLayoutFilesAreMovedWhereUnambiguous)
{
    // Old layout: rule k at 256 + 64 × (k − 1). Settings written last leave zeros at
    // 256..259 (the first rule's key start is lost); rules written last leave the key there.
    auto oldFile = [](bool settingsLast) {
        QByteArray file = FirstRunRecord([](ViewerSettings& s) {
            s.DeleteRuleCount = 3;
            s.WrapWidth = 70;
        });
        // Pads the file to 256 + 3 × 64 bytes so the three old-layout records fit.
        file.append(QByteArray(256 + 3 * 64 - file.size(), '\0'));
        const QList<DeleteRule> rules = {{QStringLiteral("ABCDEF"), 2}, {QStringLiteral("//"), 3},
                                         {QStringLiteral(u"注"), 4}};
        for (int k = 0; k < 3; ++k)
            file.replace(256 + 64 * k, 64, EncodeDeleteRule(rules[k]));
        // Zeroing offsets 256 to 259 stands for settings saved last over the first rule's key.
        if (settingsLast)
            file.replace(256, 4, QByteArray(4, '\0'));
        return file;
    };
    const struct {
        bool settingsLast;
        QList<DeleteRule> expected;
        bool dropped;
    } cases[] = {
        {true, {{QStringLiteral("//"), 3}, {QStringLiteral(u"注"), 4}}, true},
        {false,
         {{QStringLiteral("ABCDEF"), 2}, {QStringLiteral("//"), 3}, {QStringLiteral(u"注"), 4}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingsLast);
        Folder f;
        WriteFile(f.Dat(), oldFile(c.settingsLast));
        EXPECT_EQ(ReadDeleteRules(f.Dat(), 3), c.expected);  // read in place, before any move

        ViewerSettings s;
        const SettingsLoadReport report = LoadSettings(s, f.dir.path(), kToday);
        EXPECT_TRUE(report.rulesMoved);
        EXPECT_EQ(report.firstOldRuleDropped, c.dropped);
        EXPECT_EQ(s.DeleteRuleCount, c.expected.size());
        // DebugFlags at offset 256 overlapped the first old rule's key. After the move it reads 0,
        // while the other settings, such as wrap 70, are kept.
        EXPECT_EQ(s.DebugFlags, 0);
        EXPECT_EQ(s.WrapWidth, 70);
        const QByteArray moved = ReadFile(f.Dat());
        // After the move the file ends right after the last moved record.
        EXPECT_EQ(moved.size(), kRuleAreaStart + 64 * c.expected.size());
        EXPECT_EQ(ReadDeleteRules(f.Dat(), s.DeleteRuleCount), c.expected);
        SaveSettings(s);
        EXPECT_EQ(ReadDeleteRules(f.Dat(), s.DeleteRuleCount), c.expected);
    }
}

TEST(Settings, ReadOnlySettingsFilesAreLeftAsTheyAre)
{
    Folder f;
    const QByteArray record = FirstRunRecord([](ViewerSettings& s) { s.LinesPerScreen = 40; });
    WriteFile(f.Dat(), record);
    // The DAT is made read-only for owner, group and others before loading.
    ASSERT_TRUE(QFile::setPermissions(f.Dat(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    state.SettingsFolder = f.dir.path();
    LoadSettings(state);
    EXPECT_EQ(state.settings.LinesPerScreen, 40);
    state.settings.LinesPerScreen = 30;
    // Saving must throw RuntimeError with Err::PermissionDenied, and the record bytes on disk must
    // stay as first written.
    try {
        SaveSettings(state.settings);
        ADD_FAILURE() << "saved";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), Err::PermissionDenied);
    }
    EXPECT_EQ(ReadFile(f.Dat()).left(kSettingsRecordSize), record);
}
