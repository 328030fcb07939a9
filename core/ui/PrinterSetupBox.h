#pragma once

#include "core/PrinterChoice.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace kolbran {

// プリンタの設定: the printer, the paper, its orientation and the margins, and nothing that
// prints. OK writes the choice back; キャンセル leaves it as it was.
class PrinterSetupBox final : public QDialog {
public:
    explicit PrinterSetupBox(const PrinterChoice& choice, QWidget* parent = nullptr);
    // The choice as the box shows it (the caller's choice before OK).
    PrinterChoice Choice() const;

    QComboBox* PrinterList = nullptr;
    QComboBox* PaperList = nullptr;
    QRadioButton* Portrait = nullptr;
    QRadioButton* Landscape = nullptr;
    QDoubleSpinBox* MarginLeft = nullptr;
    QDoubleSpinBox* MarginRight = nullptr;
    QDoubleSpinBox* MarginTop = nullptr;
    QDoubleSpinBox* MarginBottom = nullptr;

private:
    PrinterChoice base_;
};

}  // namespace kolbran
