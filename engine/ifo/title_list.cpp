/*
 * Holds the global title list and the two helpers every builder uses: ifo_copy_text makes the heap
 * texts a list owns, and ifo_free_title_list releases them with std::free, leaving the list as {0,
 * null}.
 */
#include <cstdlib>
#include <cstring>

#include "engine/ifo/title_list.h"

_TITLE_LIST g_title_list = {0, nullptr};

char* ifo_copy_text(const char* text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void ifo_free_title_list(_TITLE_LIST* list)
{
    if (!list)
        return;
    // Checking titles guards a count that was left set while the array is null.
    for (int32_t i = 0; list->titles && i < list->count; ++i) {
        _TITLE_INFO& title = list->titles[i];
        std::free(title.cells);
        std::free(title.description);
        // Every text, also those beyond the counts: a scan may fill entries
        // past audio_count.
        for (int32_t k = 0; k < kTitleMaxStreams; ++k) {
            std::free(title.audio_text[k]);
            std::free(title.subpic_text[k]);
        }
    }
    // std::free of a null array does nothing, so an empty list is handled here too.
    std::free(list->titles);
    list->count = 0;
    list->titles = nullptr;
}

void dvd_free_titles() { ifo_free_title_list(&g_title_list); }
