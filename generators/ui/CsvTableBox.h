#pragma once

#include <QAbstractScrollArea>

namespace kolbran {

class CsvTableText;

// The CSV window's table box: a read-only view that lays out only the lines on screen,
// read from the table text on demand, so that it shows a table of any size at once and
// while it is being built.
class CsvTableBox final : public QAbstractScrollArea {
    Q_OBJECT
public:
    CsvTableBox(const CsvTableText& text, QWidget* parent = nullptr);

    // Takes in lines added to (or removed from) the table text.
    void Refresh();
    // The text as the box gives it back (what the copy command copies).
    QString toPlainText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int LineHeight() const;
    void SetRanges();

    const CsvTableText& text_;
};

}  // namespace kolbran
