// Reading a title-set IFO file's management table and its VTS_PGCI table.
#include <cstring>

#include "engine/ifo/ifo_handle.h"
#include "engine/io/block_file.h"

int64_t ifo_read_at(_FIO_FILE* file, int64_t offset, int64_t count, uint8_t* buffer)
{
    if (fio_seek(file, offset, 0) != offset)
        return -1;
    int64_t total = 0;
    while (total < count) {
        int64_t chunk = count - total;
        if (chunk > kFioBufferSize)
            chunk = kFioBufferSize;
        int32_t got = fio_read(file, buffer + total, int32_t(chunk));
        if (got < 0)
            return -2;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool ifo_read_table(_FIO_FILE* file, uint32_t sector, std::vector<uint8_t>* out)
{
    const int64_t offset = int64_t(sector) * kIfoSectorSize;
    if (sector == 0 || offset >= file->file_size)
        return false;
    out->assign(kIfoSectorSize, 0);
    int64_t got = ifo_read_at(file, offset, kIfoSectorSize, out->data());
    if (got < 8)
        return false;
    // The table's length is its last byte's offset + 1, clamped to what the
    // file holds from the table on (a corrupt length must not size the
    // buffer) and to a sane maximum.
    int64_t length = int64_t(ifo_be32(out->data() + 4)) + 1;
    const int64_t available = file->file_size - offset;
    if (length > available)
        length = available;
    if (length > kIfoMaxPgciLength)
        length = kIfoMaxPgciLength;
    if (length <= got) {
        out->resize(size_t(length));
        return true;
    }
    // Longer than the first read: read the whole table again from its start.
    out->assign(size_t(length), 0);
    got = ifo_read_at(file, offset, length, out->data());
    if (got < 8)
        return false;
    out->resize(size_t(got));
    return true;
}

bool ifo_check_id(const _IFO_HANDLE* handle)
{
    return handle->vtsi.size() >= 12 && std::memcmp(handle->vtsi.data(), "DVDVIDEO-VTS", 12) == 0;
}

_IFO_HANDLE* ifo_open(const char* path)
{
    // IFO files are always read through the file system, also when the
    // VOBs of the title set are read as raw sectors.
    const int32_t use_aspi = g_use_aspi;
    g_use_aspi = 0;
    _FIO_FILE* file = fio_open(path);
    g_use_aspi = use_aspi;
    if (!file)
        return nullptr;
    auto* handle = new _IFO_HANDLE;
    handle->vtsi.assign(kIfoSectorSize, 0);
    bool ok = ifo_read_at(file, 0, kIfoSectorSize, handle->vtsi.data()) == kIfoSectorSize &&
              ifo_check_id(handle) &&
              ifo_read_table(file, ifo_be32(handle->vtsi.data() + 0xCC), &handle->pgci);
    fio_close(file);
    if (!ok) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void ifo_close(_IFO_HANDLE* handle) { delete handle; }
