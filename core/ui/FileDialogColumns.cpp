/*
 * A proxy over a file dialog's QFileSystemModel that replaces the text and alignment of the size,
 * type and date columns, and the four header names, with the Japanese texts the three functions
 * build. The name column and every other role pass through. UseJapaneseColumns puts the proxy on a
 * dialog, which becomes its parent, then sizes the tree view, the places list and the dialog
 * itself.
 */
#include "core/ui/FileDialogColumns.h"

#include "core/Numbers.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace kolbran {

// Bytes are clamped at 0, then rounded up to whole kilobytes: 1024 gives 1 KB, 1025 gives 2 KB,
// and a negative size gives 0 KB.
QString FileSizeText(qint64 bytes)
{
    // Whole kilobytes, rounded up as Explorer does: a 1-byte file is "1 KB".
    return FormatCount((std::max<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" KB");
}

QString FileTypeText(const QFileInfo& info)
{
    // Directories are checked first, so a folder named "notes.txt" still shows as a folder.
    if (info.isDir())
        return QStringLiteral(u"ファイル フォルダー");
    static const std::pair<const char*, const char16_t*> kTypes[] = {
        {"txt", u"テキスト文書"}, {"log", u"テキスト文書"},     {"htm", u"HTML 文書"},
        {"html", u"HTML 文書"},   {"bmp", u"ビットマップ画像"}, {"jpg", u"JPEG 画像"},
        {"jpeg", u"JPEG 画像"},   {"gif", u"GIF 画像"},         {"png", u"PNG 画像"},
        {"ico", u"アイコン"},     {"pdf", u"PDF 文書"},
    };
    // Lowercased so that "README.TXT" matches "txt"; an unknown suffix such as "csv" is shown in
    // capitals before ファイル.
    const QString suffix = info.suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral(u"ファイル");
    for (const auto& [ext, text] : kTypes)
        if (suffix == QLatin1String(ext))
            return QString::fromUtf16(text);
    return suffix.toUpper() + QStringLiteral(u" ファイル");
}

QString FileDateText(const QDateTime& time)
{
    // An invalid time gives an empty cell; a valid one is shown in local time.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                          : QString();
}

QVariant FileDialogColumns::data(const QModelIndex& index, int role) const
{
    // Only a QFileSystemModel source, a valid index past column 0, and the display or alignment
    // role are handled here; anything else is the source's own answer.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || !index.isValid() || index.column() == 0 ||
        (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return QIdentityProxyModel::data(index, role);
    // Sizes are right-aligned; types and dates are left-aligned.
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    // A directory gets an empty size cell.
    case 1: return info.isDir() ? QString() : FileSizeText(info.size());
    case 2: return FileTypeText(info);
    case 3: return FileDateText(info.lastModified());
    default: return QIdentityProxyModel::data(index, role);
    }
}

QVariant FileDialogColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the four horizontal display headers are replaced; other sections and roles keep the
    // source's headers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section <= 3) {
        static const char16_t* const kNames[] = {u"名前", u"サイズ", u"種類", u"更新日時"};
        return QString::fromUtf16(kNames[section]);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

void UseJapaneseColumns(QFileDialog& dialog)
{
    dialog.setProxyModel(new FileDialogColumns(&dialog));
    // The view and the places list are looked up by object name; a dialog without such a child
    // keeps its own sizing for that part.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        // Every column fits its contents, and the name column then stretches into the width that
        // is left.
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The places list shows its entries whole ("コンピュータ", not "コン…").
    if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(
            places->fontMetrics().horizontalAdvance(QStringLiteral(u"コンピュータ")) + 48);
    // Grows the dialog to at least 760 by 460 pixels and never shrinks it.
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 460));
}

}  // namespace kolbran
