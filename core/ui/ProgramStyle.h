#pragma once

class QApplication;
class QStyle;

namespace kolbran {

// The program's look on every window: Fusion, with scroll-bar handles drawn darker than
// their grooves, so that the handle reads as the handle (Fusion's own light handle on a
// darker groove makes the groove's rest look like the handle).
QStyle* NewProgramStyle();
void ApplyProgramStyle(QApplication& app);

}  // namespace kolbran
