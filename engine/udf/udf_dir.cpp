// Walking UDF directories: file identifier descriptors (ECMA-167 4/14.4).
#include <cstring>

#include "base/path_names.h"
#include "engine/scsi/aspi.h"
#include "engine/udf/udf_state.h"

namespace {

// Reads the directory's whole extent; false when it cannot be read.
bool read_directory(int32_t drive, _UDF_ENTRY* entry)
{
    // An empty file's extent arrives as last = first - 1; with first 0, last is 0xFFFFFFFF and
    // last + 1 wraps to 0, so the test still matches.
    if (entry->last_block + 1 == entry->first_block)
        return false;   // an empty extent holds no descriptors
    if (entry->last_block < entry->first_block)
        return false;
    // Counted in 64 bits; first 10 and last 12 give 3 blocks.
    uint64_t blocks = uint64_t(entry->last_block) - entry->first_block + 1;
    if (blocks * kUdfBlockSize > kUdfMaxDirectoryBytes)
        return false;
    entry->buffer.assign(size_t(blocks) * kUdfBlockSize, 0);
    // The extent is partition-relative; the absolute start and end must fit the 32-bit sector
    // address of the read.
    uint64_t start = uint64_t(entry->partition_start) + entry->first_block;
    if (start + blocks - 1 > 0xFFFFFFFFu)
        return false;
    // aspi_read_sectors splits the range into commands of 64 KB, so the
    // 16-bit count of one READ(10) never limits a directory's size.
    return aspi_read_sectors(drive, uint32_t(start), uint32_t(blocks), kUdfBlockSize,
                             entry->buffer.data(), false) == kAspiCompleted;
}

// Ends the walk: no current entry.
bool end_walk(_UDF_ENTRY* entry)
{
    // With current null and bytes_left 0, every later call returns false at once.
    entry->current = nullptr;
    entry->bytes_left = 0;
    return false;
}

}  // namespace

bool udf_next_dir_entry(int32_t drive, _UDF_ENTRY* entry)
{
    for (;;) {
        if (entry->bytes_left <= 0)
            return end_walk(entry);
        size_t offset = 0;
        if (!entry->current) {
            // On the first call current is null: the directory is read once and the walk begins at
            // offset 0. A failed read drops any partial buffer.
            if (entry->buffer.empty() && !read_directory(drive, entry)) {
                entry->buffer.clear();
                return end_walk(entry);
            }
            // The walk never passes what was read, whatever the file entry said.
            if (entry->bytes_left > int64_t(entry->buffer.size()))
                entry->bytes_left = int64_t(entry->buffer.size());
        } else {
            const uint8_t* fid = entry->current;
            // The next descriptor follows the 38-byte fixed part, the implementation use (length
            // at bytes 36-37) and the identifier (length at byte 19), padded to 4; 38 + 0 + 11 =
            // 49 rounds to 52.
            size_t size = (38u + udf_le16(fid + 36) + fid[19] + 3u) & ~size_t(3);
            offset = size_t(fid - entry->buffer.data()) + size;
        }
        const size_t buffer_size = entry->buffer.size();
        // The fixed part must fit before its length fields are read.
        if (offset + 38 > buffer_size)
            return end_walk(entry);
        const uint8_t* fid = entry->buffer.data() + offset;
        // Another tag ends the directory: the walk stops, nothing is found.
        if (udf_le16(fid) != kUdfTagFileIdentifier)
            return end_walk(entry);
        const uint32_t identifier_length = fid[19];
        const uint32_t implementation_length = udf_le16(fid + 36);
        const size_t used = 38u + implementation_length + identifier_length;
        if (offset + used > buffer_size)
            return end_walk(entry);
        const size_t size = (used + 3) & ~size_t(3);
        entry->current = fid;
        // bytes_left counts padded sizes; once it reaches zero or less the next call ends the
        // walk, even if buffer bytes remain.
        entry->bytes_left -= int64_t(size);
        const uint8_t characteristics = fid[18];
        // Deleted entries (bit 2) still occupy the directory but name no file.
        if (characteristics & 0x04)
            continue;
        // Bit 1 marks a directory, bit 3 the parent entry.
        entry->is_dir = (characteristics & 0x02) ? 1 : 0;
        entry->is_parent = (characteristics & 0x08) ? 1 : 0;
        udf_dstring(fid + 38 + implementation_length, identifier_length, entry->name);
        return true;
    }
}

_UDF_ENTRY* udf_open_dir(int32_t drive, const _UDF_ENTRY* entry)
{
    // Only a current child directory can be opened; the parent entry is refused, so a walk never
    // climbs.
    if (!entry->current || !entry->is_dir || entry->is_parent)
        return nullptr;
    uint8_t block[kUdfBlockSize];
    // Bytes 24-27 of the descriptor hold the partition-relative block of the entry's file entry.
    uint64_t where = uint64_t(entry->partition_start) + udf_le32(entry->current + 24);
    if (where > 0xFFFFFFFFu || !udf_read_file_entry(drive, uint32_t(where), block))
        return nullptr;
    auto* directory = new _UDF_ENTRY;
    // The new directory keeps the partition start and length mask and starts its own walk from the
    // beginning.
    if (!udf_make_dir_entry(block, entry->partition_start, entry->length_mask, directory)) {
        delete directory;
        return nullptr;
    }
    // The opened directory takes the name it has in its parent.
    std::memcpy(directory->name, entry->name, sizeof directory->name);
    return directory;
}

namespace {

// a is NUL-ended; b has b_length bytes and no terminator. Only ASCII letters fold, so "video_ts"
// matches "VIDEO_TS", and a must end exactly where b does.
bool same_name_ignoring_case(const char* a, const char* b, size_t b_length)
{
    size_t i = 0;
    for (; i < b_length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == 0)
            return false;
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return a[i] == 0;
}

}  // namespace

_UDF_ENTRY* udf_lookup_path(int32_t drive, _UDF_ENTRY* root, const char* path)
{
    // From here this function owns directory: each exit either frees it or hands it to the caller.
    _UDF_ENTRY* directory = root;
    const char* p = path;
    for (;;) {
        while (*p && IsPathSeparator(*p))
            ++p;
        // An empty path or one of separators only, such as "/", finds nothing.
        if (!*p) {
            // No component (left): nothing to be positioned on.
            udf_free(directory);
            return nullptr;
        }
        const char* component = p;
        while (*p && !IsPathSeparator(*p))
            ++p;
        const size_t length = size_t(p - component);
        const char* rest = p;
        while (*rest && IsPathSeparator(*rest))
            ++rest;
        // Trailing separators do not form a component, so "VIDEO_TS/" treats VIDEO_TS as the final
        // component.
        const bool last = *rest == 0;

        bool descended = false;
        while (udf_next_dir_entry(drive, directory)) {
            if (!same_name_ignoring_case(directory->name, component, length))
                continue;
            // The final component matches an entry of any kind; the caller gets the directory
            // positioned on it.
            if (last)
                return directory;
            // An inner component must name a child directory; a file of that name is passed over
            // and the search goes on.
            if (!directory->is_dir || directory->is_parent)
                continue;
            _UDF_ENTRY* sub = udf_open_dir(drive, directory);
            // The parent's walk is freed before sub is checked, so the failure path below frees
            // nothing twice.
            udf_free(directory);
            if (!sub)
                return nullptr;
            directory = sub;
            descended = true;
            break;
        }
        // The directory ran out without a match for this component.
        if (!descended) {
            udf_free(directory);
            return nullptr;
        }
        p = rest;
    }
}

_UDF_ENTRY* udf_find_file(int32_t drive, uint16_t partition, bool wide, const char* path)
{
    if (!path)
        return nullptr;
    // Mounts are cached per drive, partition and mask choice; each look-up walks its own copy,
    // since a walk moves current and fills the buffer.
    auto key = std::make_tuple(drive, partition, wide);
    auto cached = g_udf.mounts.find(key);
    _UDF_ENTRY* root = nullptr;
    if (cached != g_udf.mounts.end()) {
        // The cached root was stored before any walk, so the copy starts with current null and an
        // empty buffer.
        root = new _UDF_ENTRY(cached->second);
    } else {
        root = udf_mount(drive, partition, wide);
        if (!root)
            return nullptr;
        // Stored before the walk below changes root.
        g_udf.mounts.emplace(key, *root);
    }
    return udf_lookup_path(drive, root, path);
}

bool udf_file_extent(int32_t drive, _UDF_ENTRY* entry, uint32_t* first, uint32_t* last)
{
    // The entry must be positioned on a found entry, as udf_find_file returns it.
    if (!entry || !entry->current)
        return false;
    uint8_t block[kUdfBlockSize];
    uint64_t where = uint64_t(entry->partition_start) + udf_le32(entry->current + 24);
    if (where > 0xFFFFFFFFu || !udf_read_file_entry(drive, uint32_t(where), block))
        return false;
    uint32_t relative_first = 0;
    uint32_t relative_last = 0;
    bool empty = false;
    // Partition-relative blocks become absolute by adding the partition start; an empty file at
    // first 300 gives last 299.
    if (!udf_file_entry_extent(block, kUdfBlockSize, entry->length_mask, &relative_first,
                               &relative_last, &empty))
        return false;
    *first = entry->partition_start + relative_first;
    *last = empty ? *first - 1 : entry->partition_start + relative_last;
    return true;
}
