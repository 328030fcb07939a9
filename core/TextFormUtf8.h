#pragma once

// The UTF-8 check of the text forms, for code that holds UTF-8 bytes and passes them on as
// they are where they are valid. Part of core/TextForm (defined in TextForm.cpp), kept apart
// so that the header every file includes stays as it is.

#include <QByteArrayView>

namespace kolbran {

// true when `bytes` are valid UTF-8 throughout, by the rules of the detection and of
// FromUtf8Strict (no overlong form, encoded surrogate or value above U+10FFFF, no sequence
// cut by the end): exactly when FromUtf8Strict gives them back unchanged through toUtf8().
bool IsValidUtf8(QByteArrayView bytes);

}  // namespace kolbran
