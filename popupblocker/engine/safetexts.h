#pragma once

#include "detectedlist.h"

// Web sites whose small windows are not pop-ups: while any of them is among the detected
// texts, Smart! closes nothing.
namespace SafeTexts {

// A whole text must equal a detected text, a partial one must begin it; letter case ignored.
bool anyFound(const DetectedList &detected);

} // namespace SafeTexts
