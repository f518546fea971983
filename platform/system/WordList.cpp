// Whole-word search in space-separated lists.
#include "platform/system/WordList.h"

#include <cstring>

namespace platform {

// Each match is tried in turn, searching again one byte past the last: in "GL_EXT_ab GL_EXT_a",
// "GL_EXT_a" first matches inside "GL_EXT_ab" and fails endsWord on 'b', then matches the last
// word.
bool ContainsWord(const char* list, const char* word) {
    if (list == nullptr || word == nullptr || *word == '\0') {
        return false;
    }
    const std::size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

} // namespace platform
