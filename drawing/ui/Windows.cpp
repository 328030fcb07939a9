#include "core/ui/WindowRegistry.h"

#include "core/AppState.h"
#include "core/ui/OverOwner.h"
#include "drawing/ui/Byouga.h"

namespace kolbran {

void RegisterDrawingWindows(AppState& state)
{
    // 描画: over the main window, which takes no input meanwhile; it draws the document once
    // it shows. The main window's close box ends the drawing's run and closes both.
    state.WindowCommands[QStringLiteral("Menu_Trans_Byg")] = [&state](QWidget* parent) {
        Byouga window(state, parent);
        ExecOverOwner(window);
    };
}

}  // namespace kolbran
