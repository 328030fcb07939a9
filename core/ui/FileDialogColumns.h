#pragma once

#include <QIdentityProxyModel>

class QDateTime;
class QFileDialog;
class QFileInfo;

namespace kolbran {

// The detail columns of Qt's file dialog in Japanese, as a Japanese desktop shows them:
// sizes "1,234 KB", types "テキスト文書" or "CSV ファイル", dates "2024/05/01 09:30", whatever
// the process locale.
class FileDialogColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};

QString FileSizeText(qint64 bytes);
QString FileTypeText(const QFileInfo& info);
QString FileDateText(const QDateTime& time);

// Puts the Japanese columns on the dialog (before it is shown) and sizes them to their
// contents, the name taking the rest of the width.
void UseJapaneseColumns(QFileDialog& dialog);

}  // namespace kolbran
