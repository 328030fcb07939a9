/*
 * Checks the file-listing helpers, both on fixed inputs and on real files in a QTemporaryDir that
 * is removed when each test ends. The helpers covered are attribute filtering and its settings
 * round trip, name patterns, the file and subfolder listings, the folder chain, the information
 * line, drive roots and the drive of a path. ListFileNames is compared with ListFiles run on the
 * same inputs, so the name-only listing must follow the same filter and sort rules. The
 * anonymous-namespace helpers write files, pull names out of FileEntry lists in listing order and
 * build attribute sets.
 */
#include "core/FileListing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kolbran;

namespace {

// Creates or overwrites a file. A failing ASSERT_TRUE in a void helper returns only from this
// helper, so the calling test goes on and fails later on the missing file.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the entries' order, so comparing the result with a QStringList also checks how the listing
// sorted them.
QStringList Names(const QList<FileEntry>& entries)
{
    QStringList names;
    for (const FileEntry& e : entries)
        names.append(e.name);
    return names;
}

// Sets exists to true so that each case below differs only in the four flags passed in.
FileAttributes Attr(bool readOnly, bool hidden, bool system, bool archive)
{
    FileAttributes a;
    a.exists = true;
    a.readOnly = readOnly;
    a.hidden = hidden;
    a.system = system;
    a.archive = archive;
    return a;
}

}  // namespace

TEST(FileListing, FilterDecidesByAttributes)
{
    // The brace order follows the AttributeFilter fields. The cases show that the second field is
    // archive and the third is read-only, and the default matches the settings {1,1,1,0,0} tested
    // below.
    const AttributeFilter standard;  // normal, archive, read-only
    AttributeFilter all = standard;
    all.hidden = all.system = true;
    AttributeFilter readOnlyOnly{false, false, true, false, false};
    AttributeFilter archiveOnly{false, true, false, false, false};
    AttributeFilter noReadOnly{true, true, false, false, false};
    // The cases show the rules. An unticked hidden or system box hides the file even when its
    // read-only box is ticked. A plain file needs the first box. A read-only or archive file is
    // shown by its own box alone.
    struct Case {
        const char* what;
        FileAttributes attributes;
        AttributeFilter filter;
        bool shown;
    } cases[] = {
        {"plain, standard", Attr(false, false, false, false), standard, true},
        {"hidden, standard", Attr(false, true, false, false), standard, false},
        {"hidden, all", Attr(false, true, false, false), all, true},
        {"system, standard", Attr(false, false, true, false), standard, false},
        {"read-only, standard", Attr(true, false, false, false), standard, true},
        {"read-only, read-only box off", Attr(true, false, false, false), noReadOnly, false},
        {"read-only hidden, standard", Attr(true, true, false, false), standard, false},
        {"plain, only read-only", Attr(false, false, false, false), readOnlyOnly, false},
        {"read-only, only read-only", Attr(true, false, false, false), readOnlyOnly, true},
        {"archive, only archive", Attr(false, false, false, true), archiveOnly, true},
        {"plain, only archive", Attr(false, false, false, false), archiveOnly, false},
    };
    // The << c.what label names the failing case, because EXPECT_EQ inside a loop would otherwise
    // report only the two bools.
    for (const Case& c : cases)
        EXPECT_EQ(PassesFilter(c.attributes, c.filter), c.shown) << c.what;
}

TEST(FileListing, FilterRoundTripsThroughSettings)
{
    // Settings keep the five boxes as int16_t values in field order, 1 for ticked. {1,1,1,0,0}
    // reads back as a default filter, and {false,true,false,true,true} writes out as {0,1,0,1,1}.
    const std::array<int16_t, 5> defaults{1, 1, 1, 0, 0};
    EXPECT_EQ(AttributeFilterFromSettings(defaults), AttributeFilter());
    const AttributeFilter f{false, true, false, true, true};
    EXPECT_EQ(AttributeFilterToSettings(f), (std::array<int16_t, 5>{0, 1, 0, 1, 1}));
}

TEST(FileListing, PatternsMatchWithoutCase)
{
    // The cases pin the matching rules. A pattern must cover the whole name, so a.txt.bak fails
    // *.txt. Case is ignored, full-width letters included. "*.*" also takes a name without a dot.
    // An empty pattern takes everything. ';' separates patterns, and spaces around each one are
    // trimmed. '?' needs exactly one character, so a.txt fails *a?.txt. Brackets form a character
    // class.
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt", true},
        {"A.TXT", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"README", "*.*", true},
        {"a.bmp", "*.gif;*.bmp", true},
        {"a.jpg", "*.gif; *.bmp", false},
        {"data1.csv", "data?.csv", true},
        {"anything", "", true},
        {"a.txt", "a.txt", true},
        {"b.txt", "a.txt", false},
        // Name endings compared without case, and the patterns that need the full wildcard rule.
        {"a.Txt", "*.tXT", true},
        {"atxt", "*.txt", false},
        {"x.txt", " *.csv ; *.txt ", true},
        {"a.txt", "*[.]txt", true},
        {"ab.txt", "*a?.txt", true},
        {"a.txt", "*a?.txt", false},
        {"日本語.ＴＸＴ", "*.ｔｘｔ", true},
        {";", ";", true},
    };
    // Both strings go through fromUtf8 so that the Japanese and full-width cases reach
    // MatchesPattern as the intended characters.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
            << c.name << " " << c.pattern;
}

TEST(FileListing, ListsMatchingFilesInNaturalOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* n : {"b.txt", "a10.txt", "a2.txt", "A1.TXT", "c.csv", "日本語.txt"})
        WriteFile(dir.filePath(QString::fromUtf8(n)), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.txt")));  // a folder is never a file
    // a2 comes before a10, so runs of digits compare by value, and A1.TXT leads because case is
    // ignored. The Japanese name sorts after the Latin ones, and c.csv is left out by the pattern.
    EXPECT_EQ(Names(ListFiles(dir.path(), QStringLiteral("*.txt"), AttributeFilter())),
              (QStringList{"A1.TXT", "a2.txt", "a10.txt", "b.txt", QStringLiteral(u"日本語.txt")}));
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(ListFiles(dir.filePath(QStringLiteral("missing")), QStringLiteral("*.*"), AttributeFilter()).isEmpty());
    // A link to nothing is no file; a link to a file is.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("none")),
                            dir.filePath(QStringLiteral("broken.txt"))));
    // QFile::link takes the target first, so this makes link.txt point to b.txt, and it is listed
    // like a file. broken.txt points to a name that was never created and stays out.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("b.txt")),
                            dir.filePath(QStringLiteral("link.txt"))));
    const QStringList expected{"A1.TXT", "a2.txt",   "a10.txt",
                               "b.txt",  "link.txt", QStringLiteral(u"日本語.txt")};
    EXPECT_EQ(Names(ListFiles(dir.path(), QStringLiteral("*.txt"), AttributeFilter())), expected);
    AttributeFilter every;
    every.hidden = every.system = true;
    // None of these names starts with a dot, so letting hidden and system files through changes
    // nothing, and both filters give the same names as ListFiles.
    EXPECT_EQ(ListFileNames(dir.path(), QStringLiteral("*.txt"), every), expected);
    EXPECT_EQ(ListFileNames(dir.path(), QStringLiteral("*.txt"), AttributeFilter()), expected);
    EXPECT_TRUE(ListFileNames(dir.filePath(QStringLiteral("missing")), QStringLiteral("*.*"), every)
                    .isEmpty());
}

TEST(FileListing, HiddenAndReadOnlyFilesFollowTheFilter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("plain.txt")), "p");
    WriteFile(dir.filePath(QStringLiteral(".secret.txt")), "s");
    WriteFile(dir.filePath(QStringLiteral("locked.txt")), "l");
    // Taking away every write permission is what the listing reads as the read-only attribute.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked.txt")), QFileDevice::ReadOwner | QFileDevice::ReadUser);

    const QString all = QStringLiteral("*.*");
    AttributeFilter standard;
    // The standard filter leaves out .secret.txt, which shows that a leading dot counts as hidden.
    // The read-only file stays in.
    EXPECT_EQ(Names(ListFiles(dir.path(), all, standard)), (QStringList{"locked.txt", "plain.txt"}));
    // The names alone, by the same rules.
    for (const AttributeFilter& f : {standard, AttributeFilter{true, true, true, true, true},
                                     AttributeFilter{true, true, false, true, true},
                                     AttributeFilter{false, false, true, false, false}})
        EXPECT_EQ(ListFileNames(dir.path(), all, f), Names(ListFiles(dir.path(), all, f)));
    AttributeFilter withHidden = standard;
    withHidden.hidden = true;
    EXPECT_EQ(Names(ListFiles(dir.path(), all, withHidden)),
              (QStringList{".secret.txt", "locked.txt", "plain.txt"}));
    // With the read-only box cleared, locked.txt drops out and only plain.txt is left.
    AttributeFilter noReadOnly = standard;
    noReadOnly.readOnly = false;
    EXPECT_EQ(Names(ListFiles(dir.path(), all, noReadOnly)), (QStringList{"plain.txt"}));
    const AttributeFilter onlyReadOnly{false, false, true, false, false};
    EXPECT_EQ(Names(ListFiles(dir.path(), all, onlyReadOnly)), (QStringList{"locked.txt"}));

    // A pattern without wildcards picks out one file. Its size of 1 matches the single byte
    // written above.
    const QList<FileEntry> entries = ListFiles(dir.path(), QStringLiteral("locked.txt"), standard);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].attributes.readOnly);
    EXPECT_EQ(entries[0].size, 1);
    QFile::setPermissions(dir.filePath(QStringLiteral("locked.txt")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FileListing, SubfoldersLeaveHiddenOnesOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir d(dir.path());
    for (const char* n : {"b", "a10", "a2", ".git"})
        ASSERT_TRUE(d.mkdir(QString::fromUtf8(n)));
    WriteFile(dir.filePath(QStringLiteral("file")), "x");
    // The hidden .git folder and the plain file are left out, and the folders come in natural
    // order, a2 before a10.
    EXPECT_EQ(ListSubfolders(dir.path()), (QStringList{"a2", "a10", "b"}));
    // A true second argument brings hidden folders back, and .git sorts first.
    EXPECT_EQ(ListSubfolders(dir.path(), true), (QStringList{".git", "a2", "a10", "b"}));
}

TEST(FileListing, FolderChainRunsFromTheRoot)
{
    // Each ancestor is listed from the root down to the path itself, and the root alone gives a
    // single entry.
    EXPECT_EQ(FolderChain(QStringLiteral("/usr/share/doc")),
              (QStringList{"/", "/usr", "/usr/share", "/usr/share/doc"}));
    EXPECT_EQ(FolderChain(QStringLiteral("/")), (QStringList{"/"}));
}

TEST(FileListing, InformationLineShowsSizeAndTimeStamp)
{
    FileEntry e;
    e.name = QStringLiteral(u"資料.txt");
    e.size = 1234567;
    e.modified = QDateTime(QDate(2024, 1, 5), QTime(13, 45, 10));
    // The size uses comma thousands separators and the time is laid out as yyyy/MM/dd HH:mm:ss,
    // both inside the fixed framing text.
    EXPECT_EQ(FileInfoText(e), QStringLiteral(u"資料.txt(1,234,567ﾊﾞｲﾄ)<2024/01/05 13:45:10>を選択"));
    e.size = 0;
    e.name = QStringLiteral("e");
    // A zero size is still written out, as 0.
    EXPECT_EQ(FileInfoText(e), QStringLiteral(u"e(0ﾊﾞｲﾄ)<2024/01/05 13:45:10>を選択"));
}

TEST(FileListing, DrivesOfferTheRootsAUserPicks)
{
    // The mix covers virtual file systems (proc, sysfs, tmpfs), a mount on a single file
    // (/etc/hosts), /boot/efi, and real disk, removable and network mounts.
    const QList<MountPoint> mounts{
        {"/", "overlay"},          {"/proc", "proc"},        {"/sys", "sysfs"},
        {"/dev/shm", "tmpfs"},     {"/etc/hosts", "ext4"},   {"/run/media/u/USB", "vfat"},
        {"/media/cdrom", "iso9660"}, {"/mnt/share", "cifs"}, {"/data", "xfs"},
        {"/boot/efi", "vfat"},     {"/srv/cache", "tmpfs"},  {"/home/u", "ext4"},
    };
    // The root comes first and the given home folder second, then the kept mounts in alphabetical
    // order. proc, sysfs, both tmpfs mounts, /etc/hosts and /boot/efi are dropped.
    EXPECT_EQ(DriveRoots(mounts, QStringLiteral("/home/u")),
              (QStringList{"/", "/home/u", "/data", "/media/cdrom", "/mnt/share", "/run/media/u/USB"}));
    // Even with no mounts at all, the root is still offered.
    EXPECT_EQ(DriveRoots({}, QStringLiteral("/")), (QStringList{"/"}));
}

TEST(FileListing, DriveOfPathTakesTheLongestRoot)
{
    const QStringList roots{"/", "/home/u", "/media/usb"};
    // The longest root that contains the path wins, so /home/u beats /.
    EXPECT_EQ(DriveOfPath(roots, QStringLiteral("/home/u/docs")), QStringLiteral("/home/u"));
    // /home/user2 shares its first characters with /home/u but is not inside it, so the match must
    // end at a folder boundary and falls back to /.
    EXPECT_EQ(DriveOfPath(roots, QStringLiteral("/home/user2")), QStringLiteral("/"));
    EXPECT_EQ(DriveOfPath(roots, QStringLiteral("/media/usb")), QStringLiteral("/media/usb"));
}
