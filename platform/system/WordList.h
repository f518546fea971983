// Lists of words separated by spaces, as GL and EGL report their extensions.
#pragma once

namespace platform {

// Whether `list` holds `word` as a whole word; false for a null list or an empty word.
bool ContainsWord(const char* list, const char* word);

} // namespace platform
