/*
 * Sends each close, by the close box or by done(), through the RunCloser: while a run goes on the
 * close is put off, otherwise Closing() runs first.
 */
#include "core/ui/RunDialog.h"

#include <QCloseEvent>

namespace kolbran {

RunDialog::RunDialog(AppState& state, QWidget* parent) : QDialog(parent), closer_(state, this) {}

void RunDialog::closeEvent(QCloseEvent* event)
{
    if (closer_.PutOffClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RunDialog::done(int result)
{
    if (closer_.PutOffClose())
        return;
    Closing();
    QDialog::done(result);
}

}  // namespace kolbran
