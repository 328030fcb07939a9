#pragma once

#include <QString>

#include <cstdint>

namespace kolbran {

// The message of a conversion to Shift_JIS that wrote `count` characters it lacks as "?":
// "「" + name + "」の Shift_JIS にない文字" + count + " 個を「?」にしました。".
QString LostCharactersText(const QString& name, int64_t count);

}  // namespace kolbran
