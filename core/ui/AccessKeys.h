#pragma once

#include <QObject>

class QApplication;

namespace kolbran {

// Access keys as Windows menus have them, for every window of the program:
// - in an open menu, a letter that one enabled item carries chooses it; one that several
//   carry moves to the next of them at each press; disabled items are passed over;
// - Alt and a letter of the window's menu bar opens that menu, even where a control of the
//   window carries the same letter.
class AccessKeys final : public QObject {
public:
    using QObject::QObject;
    // Installs one filter on the application (once).
    static void Install(QApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kolbran
