// libFuzzer target: the IFO parser on arbitrary files.
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/ifo/ifo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser reads files by name through the block file layer: the
    // input lives in a memory file named through /proc (a file on disk
    // costs more than the parse).
    static const int memory_file = ::memfd_create("ifo-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(memory_file);
    if (memory_file < 0 || ::ftruncate(memory_file, 0) != 0 ||
        ::pwrite(memory_file, data, size, 0) != ssize_t(size))
        return 0;
    if (_TITLE_LIST* list = ifo_parse_titles(path.c_str())) {
        for (int32_t i = 0; i < list->count; ++i) {
            const _TITLE_INFO& title = list->titles[i];
            if (title.audio_count > 8 || title.subpic_count > 32 || (title.cell_count && !title.cells))
                __builtin_trap();
        }
    }
    dvd_free_titles();
    return 0;
}
