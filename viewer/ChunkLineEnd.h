#pragma once

// The chunk rules of the line index live with the text forms.
#include "core/TextForm.h"
