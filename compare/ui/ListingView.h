#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

namespace kolbran {

// A read-only box for a listing of any size. The text is kept once, compactly (UTF-8 with
// its CR LF), with the start of every line; only the lines on screen are laid out and
// drawn, so that appending and scrolling cost the same for a listing of 40 MB as of 40 KB.
// Whole lines can be selected with the mouse (Shift extends) and copied.
class ListingView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListingView(QWidget* parent = nullptr);

    void Clear();
    // Appends text whose lines end with CR LF (a last line may be unfinished).
    void Append(QStringView text);
    // The text as appended.
    QString Text() const;
    // The text as the box shows it: lines separated by LF.
    QString toPlainText() const;
    bool IsEmpty() const { return text_.isEmpty(); }
    // Writes the text in Shift_JIS, a part at a time, as AppendCompareListingSjis writes a
    // listing; false when a write fails.
    bool WriteSjis(QIODevice& out, bool displayColumns = false) const;
    // The first line on screen (0-based).
    qint64 TopLine() const;
    void ScrollToStart();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 LineCount() const;
    QString Line(qint64 n) const;  // without its line end
    qint64 LineAt(int y) const;
    void UpdateBars();
    void CopySelection() const;

    QByteArray text_;
    std::vector<qint64> starts_{0};  // start of every line; the last line may be empty
    int widest_ = 0;                 // columns of the widest line, by its bytes
    qint64 anchor_ = -1;             // selected lines anchor_..caret_
    qint64 caret_ = -1;
};

}  // namespace kolbran
