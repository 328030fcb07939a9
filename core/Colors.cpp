// The stored colours as QColor. Kept apart from the settings reader so that the programs
// that read the settings without drawing anything do not need QtGui.
#include "core/Settings.h"

#include <QColor>

namespace kolbran {

QColor ColorFromBgr(int32_t bgr)
{
    const quint32 v = quint32(bgr);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t BgrFromColor(const QColor& color)
{
    return int32_t(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QColor PaletteColor(int index)
{
    return ColorFromBgr(PaletteBgr(index));
}

}  // namespace kolbran
