#pragma once

// Character boundaries of a text form, for a tool that cuts a line into pieces (word wrap).
// Part of core/TextForm (defined in TextForm.cpp), kept apart so that the header every file
// includes stays as it is.

#include "core/TextForm.h"

#include <cstdint>

namespace kolbran {

// The bytes of [p, p + c) up to the last character boundary of the form's encoding, for
// bytes that start on one; 0 when the first character does not fit (ISO-2022-JP, read from
// the ASCII state: c then). A byte that is no character of the encoding is one of its own.
int64_t WholeCharactersLength(const TextForm& form, const uint8_t* p, int64_t c);

}  // namespace kolbran
