// The 2048-byte block reader the pack stripper walks: packs handed out in
// place from the file's read buffer.
#include "engine/io/block_file_state.h"

namespace {

// Takes the next pack from the input; sets the status at the end of input
// or on a read error.
void take_pack(_FIO_BLOCK* reader)
{
    uint8_t* data = nullptr;
    int32_t got = 0;
    int32_t result = fio_get_data(&data, int32_t(reader->step), &got, reader->file);
    reader->data = data;
    reader->size = result == 0 ? uint32_t(got) : 0;
    if (result == -2)
        reader->status = kFioBlockReadError;
    else if (result != 0 || got == 0)
        reader->status = kFioBlockEnd;
}

}  // namespace

_FIO_BLOCK* fio_block_open(const char* name)
{
    if (!name || !*name)
        return nullptr;
    _FIO_FILE* file = fio_open(name);
    if (!file)
        return nullptr;
    auto* reader = new _FIO_BLOCK;
    reader->file = file;
    take_pack(reader);
    reader->count = 0;
    return reader;
}

int32_t fio_block_flush(_FIO_BLOCK* reader)
{
    if (!reader->keep)
        return 1;
    reader->keep = 0;
    FioOutputSink* sink = g_block_file.sink;
    if (!sink || sink->write_output(reader->data, int32_t(reader->size)) != int32_t(reader->size)) {
        reader->status = kFioBlockWriteFailed;
        return 0;
    }
    sink->count_kept_sector();
    return 1;
}

void fio_block_close(_FIO_BLOCK* reader)
{
    if (!reader)
        return;
    fio_block_flush(reader);
    fio_close(reader->file);
    delete reader;
}

int32_t fio_block_next(_FIO_BLOCK* reader)
{
    fio_block_flush(reader);
    if (reader->status != kFioBlockReading)
        return reader->status;
    if (reader->size < reader->step) {
        reader->status = kFioBlockEnd;
        return reader->status;
    }
    ++reader->count;
    take_pack(reader);
    reader->has_system_header = 0;
    reader->pos = 0;
    return reader->status;
}

uint32_t fio_block_read_be(int32_t n, _FIO_BLOCK* reader)
{
    if (n > 4) {
        // Skip n bytes through as many packs as needed.
        uint32_t left = uint32_t(n);
        while (left > 0 && reader->status == kFioBlockReading) {
            uint32_t available = reader->size - reader->pos;
            if (left < available) {
                reader->pos += left;
                left = 0;
            } else {
                left -= available;
                reader->pos = reader->size;
                fio_block_next(reader);
            }
        }
        return 0;
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (reader->pos >= reader->size && reader->status == kFioBlockReading)
            fio_block_next(reader);
        uint8_t byte = 0;
        if (reader->pos < reader->size)
            byte = reader->data[reader->pos++];
        value = (value << 8) | byte;
    }
    // A value that ends exactly at the pack's last byte leaves the reader at
    // the start of the next pack.
    if (n > 0 && reader->pos >= reader->size && reader->status == kFioBlockReading)
        fio_block_next(reader);
    return value;
}

namespace {

// The index of pos + offset inside the pack, or -1 outside it.
int64_t pack_index(const _FIO_BLOCK* reader, int64_t offset)
{
    int64_t index = int64_t(reader->pos) + offset;
    return index >= 0 && index < int64_t(reader->size) ? index : -1;
}

}  // namespace

bool fio_block_put_byte(int32_t offset, uint8_t value, _FIO_BLOCK* reader)
{
    int64_t index = pack_index(reader, offset);
    if (index < 0)
        return false;
    reader->data[index] = value;
    return true;
}

uint8_t fio_block_peek_byte(int32_t offset, _FIO_BLOCK* reader)
{
    int64_t index = pack_index(reader, offset);
    return index < 0 ? 0 : reader->data[index];
}

uint32_t fio_block_peek_be(int32_t offset, int32_t n, _FIO_BLOCK* reader)
{
    if (n <= 0 || n > 4)
        return 0;
    if (pack_index(reader, offset) < 0 || pack_index(reader, int64_t(offset) + n - 1) < 0)
        return 0;
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i)
        value = (value << 8) | reader->data[reader->pos + uint32_t(offset + i)];
    return value;
}
