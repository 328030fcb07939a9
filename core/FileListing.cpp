/*
 * Builds the file lists the program shows: the names in a folder that pass ";"-separated wildcard
 * patterns and the five attribute boxes, sorted by a case-blind, numeric Japanese collation, plus
 * folder chains, subfolders and drive roots. NamePatterns prepares the patterns once;
 * MatchingNames applies them to a folder's entries and sorts with SortNames; ListFiles and
 * ListFileNames then check each file with GetFileAttributes and PassesFilter. DriveRoots chooses
 * from a mount list it is given, and SystemDriveRoots passes it the mounts QStorageInfo reports.
 */
#include "core/FileListing.h"

#include "core/Numbers.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace kolbran {

AttributeFilter AttributeFilterFromSettings(const std::array<int16_t, 5>& boxes)
{
    AttributeFilter f;
    // Any nonzero box value counts as checked.
    f.normal = boxes[0] != 0;
    f.archive = boxes[1] != 0;
    f.readOnly = boxes[2] != 0;
    f.hidden = boxes[3] != 0;
    f.system = boxes[4] != 0;
    return f;
}

std::array<int16_t, 5> AttributeFilterToSettings(const AttributeFilter& f)
{
    // Each box is written back as 0 or 1.
    return {int16_t(f.normal), int16_t(f.archive), int16_t(f.readOnly), int16_t(f.hidden),
            int16_t(f.system)};
}

bool PassesFilter(const FileAttributes& a, const AttributeFilter& f)
{
    // Example: a read-only file is rejected here while the read-only box is clear, even with
    // normal checked. A hidden file with hidden checked but normal clear passes through the second
    // test; a file carrying none of these attributes passes only when normal is checked.
    if ((a.readOnly && !f.readOnly) || (a.hidden && !f.hidden) || (a.system && !f.system))
        return false;
    return f.normal || (a.archive && f.archive) || (a.readOnly && f.readOnly) ||
           (a.hidden && f.hidden) || (a.system && f.system);
}

NamePatterns::NamePatterns(const QString& patterns)
{
    const QStringList parts = patterns.split(u';', Qt::SkipEmptyParts);
    // Everything matches only when the split gives no parts at all, as for "" or ";;".
    all_ = parts.isEmpty();
    for (QString p : parts) {
        p = p.trimmed();
        if (p.isEmpty())
            continue;
        // Either of these makes every name match, names without a dot included; other parts are
        // still stored, but Matches returns before it reads them.
        if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
            all_ = true;
            continue;
        }
        // "*" and plain ASCII after it: the name's ending, compared without case.
        const QStringView rest = QStringView(p).sliced(1);
        // Example: "*.txt" becomes the ending ".txt"; "*.t?t", "a*.txt" and patterns with
        // characters outside printable ASCII become expressions instead.
        const bool plain = p.startsWith(u'*') && std::all_of(rest.begin(), rest.end(), [](QChar c) {
                               return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'*' &&
                                      c != u'?' && c != u'[' && c != u']' && c != u'\\' &&
                                      c != u'/';
                           });
        if (plain)
            endings_.append(rest.toString());
        else
            expressions_.append(
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                   QRegularExpression::CaseInsensitiveOption));
    }
}

bool NamePatterns::Matches(const QString& name) const
{
    if (all_)
        return true;
    // The cheap ending comparisons run before any expression.
    for (const QString& e : endings_)
        if (name.endsWith(e, Qt::CaseInsensitive))
            return true;
    for (const QRegularExpression& re : expressions_)
        if (re.match(name).hasMatch())
            return true;
    return false;
}

bool MatchesPattern(const QString& name, const QString& patterns)
{
    // The patterns are prepared anew on each call; a long list of names should build one
    // NamePatterns and reuse it.
    return NamePatterns(patterns).Matches(name);
}

FileEntry ReadFileEntry(const QString& path)
{
    FileEntry e;
    const QString p = FromNativeSeparators(path);
    const QFileInfo info(p);
    // The name is filled even for a missing file; size and time only when it exists, with 0 as the
    // size of a folder.
    e.name = info.fileName();
    e.attributes = GetFileAttributes(p);
    if (e.attributes.exists) {
        e.size = e.attributes.isFolder ? 0 : info.size();
        e.modified = info.lastModified();
    }
    return e;
}

namespace {
QCollator NameCollator()
{
    QCollator c(QLocale(QLocale::Japanese, QLocale::Japan));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares digit runs by value, so "a2" sorts before "a10".
    c.setNumericMode(true);
    return c;
}
}  // namespace

void SortNames(QStringList& names)
{
    const QCollator c = NameCollator();
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int r = c.compare(a, b);
        // Names that differ only in case keep a fixed order.
        return r != 0 ? r < 0 : a < b;
    });
}

namespace {
// The names of `folder` that `patterns` let in, in name order (nothing for a missing folder).
QStringList MatchingNames(const QDir& dir, const QString& folder, const QString& patterns)
{
    // An empty folder string is checked on its own because a QDir made from "" stands for the
    // current folder.
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Hidden and system entries are read as well and left to the attribute filter; NoSort because
    // SortNames orders the names afterward.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    const NamePatterns wanted(patterns);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& n) { return !wanted.Matches(n); }),
                names.end());
    SortNames(names);
    return names;
}
}  // namespace

QList<FileEntry> ListFiles(const QString& folder, const QString& patterns,
                           const AttributeFilter& filter)
{
    QList<FileEntry> result;
    const QDir dir(FromNativeSeparators(folder));
    for (const QString& n : MatchingNames(dir, folder, patterns)) {
        FileEntry e = ReadFileEntry(dir.filePath(n));
        // Each name is looked at again, so an entry that vanished or became a folder since the
        // folder was read is dropped.
        if (e.attributes.exists && !e.attributes.isFolder && PassesFilter(e.attributes, filter))
            result.append(std::move(e));
    }
    return result;
}

QStringList ListFileNames(const QString& folder, const QString& patterns,
                          const AttributeFilter& filter)
{
    const QDir dir(FromNativeSeparators(folder));
    // A filter that lets in every attribute needs no look at each file: what reading the folder
    // told of its entries (a link's target looked at) says which are files that exist.
    const bool everyAttribute = filter.normal && filter.readOnly && filter.hidden && filter.system;
    if (!everyAttribute) {
        QStringList result;
        for (const QString& n : MatchingNames(dir, folder, patterns)) {
            const FileAttributes a = GetFileAttributes(dir.filePath(n));
            if (a.exists && !a.isFolder && PassesFilter(a, filter))
                result.append(n);
        }
        return result;
    }
    if (folder.isEmpty() || !dir.exists())
        return {};
    const NamePatterns wanted(patterns);
    QStringList names;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        QString name = info.fileName();
        // exists() follows a link, so a broken link is dropped here.
        if (wanted.Matches(name) && info.exists() && !info.isDir())
            names.append(std::move(name));
    }
    SortNames(names);
    return names;
}

QStringList ListSubfolders(const QString& folder, bool includeHidden)
{
    const QDir dir(FromNativeSeparators(folder));
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Hidden is asked for so that dot-folders are read; they are then removed unless includeHidden
    // is set, using the same hidden rule as the attributes.
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    if (!includeHidden)
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& n) { return GetFileAttributes(dir.filePath(n)).hidden; }),
                    names.end());
    SortNames(names);
    return names;
}

QStringList FolderChain(const QString& folder)
{
    QString path = QDir::cleanPath(QDir(FromNativeSeparators(folder)).absolutePath());
    QStringList chain;
    while (true) {
        // Prepending builds the chain from the root down: "/home/u" adds "/home/u", then "/home",
        // then "/", giving "/", "/home", "/home/u". A relative folder is first made absolute
        // against the current folder.
        chain.prepend(path);
        const QFileInfo info(path);
        if (QDir(path).isRoot())
            break;
        const QString parent = info.absolutePath();
        // A parent equal to the path or empty also ends the loop, so a path that never reaches a
        // root cannot repeat.
        if (parent == path || parent.isEmpty())
            break;
        path = parent;
    }
    return chain;
}

QString FormatFileTimestamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString FileInfoText(const FileEntry& e)
{
    return e.name + QStringLiteral(u"(") + FormatCount(e.size) + QStringLiteral(u"ﾊﾞｲﾄ)<") +
           FormatFileTimestamp(e.modified) + QStringLiteral(u">を選択");
}

namespace {
bool UnderAny(const QString& path, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes) {
        const QString prefix = QLatin1String(p);
        // A prefix matches itself or what lies below it at a "/" boundary: "/mnt" and "/mnt/usb",
        // but not "/mntx".
        if (path == prefix || path.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}
}  // namespace

QStringList DriveRoots(const QList<MountPoint>& mounts, const QString& home)
{
    QStringList roots{QStringLiteral("/")};
    // "/" always comes first and the home folder second, unless it is empty or "/" itself.
    if (!home.isEmpty() && home != QLatin1String("/"))
        roots.append(QDir::cleanPath(home));
    // Mounts in these folders are the ones users make or plug in.
    const auto userPlace = {"/media", "/mnt", "/run/media", "/Volumes"};
    // Mounts here belong to the system (kernel, boot, containers, packages).
    const auto systemPlace = {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/etc",
                              "/var", "/usr", "/tmp", "/opt", "/srv", "/lib", "/bin", "/sbin"};
    const QStringList diskTypes{"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat",
                                "ntfs", "ntfs3", "fuseblk", "nfs", "nfs4", "cifs", "smb3",
                                "smbfs", "iso9660", "udf", "hfsplus", "apfs", "zfs", "f2fs",
                                "msdos", "fuse.sshfs"};
    QStringList extra;
    for (const MountPoint& m : mounts) {
        const QString root = QDir::cleanPath(m.rootPath);
        // Roots already listed, such as a mount at the home folder, and mount points that appear
        // more than once are skipped.
        if (root.isEmpty() || root == QLatin1String("/") || roots.contains(root) || extra.contains(root))
            continue;
        // The user places are tested first, so "/run/media/u/stick" is kept although "/run" is a
        // system place; "/data" on ext4 is kept, while a tmpfs under "/run" or an unlisted
        // file-system type outside the user places is dropped.
        const bool wanted = UnderAny(root, userPlace) ||
                            (!UnderAny(root, systemPlace) && diskTypes.contains(m.fileSystemType));
        if (wanted)
            extra.append(root);
    }
    // Only the extra mounts are sorted; "/" and the home folder keep their places in front.
    SortNames(extra);
    return roots + extra;
}

QStringList SystemDriveRoots()
{
#ifdef Q_OS_WIN
    QStringList roots;
    for (const QFileInfo& d : QDir::drives())
        roots.append(d.absoluteFilePath());
    return roots;
#else
    QList<MountPoint> mounts;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        mounts.append({s.rootPath(), QString::fromLatin1(s.fileSystemType())});
    return DriveRoots(mounts, QDir::homePath());
#endif
}

QString DriveOfPath(const QStringList& roots, const QString& path)
{
    const QString p = QDir::cleanPath(FromNativeSeparators(path));
    QString best;
    for (const QString& r : roots) {
        const QString root = QDir::cleanPath(r);
        // "/" holds every path; comparison ignores case, and a root already ending in "/" (such as
        // "C:/") is used as it stands. Example: roots "/", "/home/u" and "/media/usb" with path
        // "/home/u/doc": "/" holds with length 1, "/home/u" with length 7, so "/home/u" wins.
        const bool holds = root == QLatin1String("/") || p.compare(root, Qt::CaseInsensitive) == 0 ||
                           p.startsWith(root.endsWith(u'/') ? root : root + u'/', Qt::CaseInsensitive);
        if (holds && root.size() > QDir::cleanPath(best).size())
            best = r;
        else if (holds && best.isEmpty())
            best = r;
    }
    // The entry is returned as written in `roots`, not in its cleaned form.
    return best;
}

}  // namespace kolbran
