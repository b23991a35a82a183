// OSTA d-strings: a compression id, then 8-bit characters (id 8) or 16-bit
// big-endian characters (id 16).
#include "engine/udf/udf.h"

void udf_dstring(const uint8_t* bytes, uint32_t count, char* out)
{
    uint32_t written = 0;
    if (count > 0) {
        if (bytes[0] == 16) {
            // An odd byte after the last whole character is ignored.
            uint32_t characters = (count - 1) / 2;
            for (uint32_t i = 0; i < characters && written < 255; ++i)
                out[written++] = char(bytes[1 + 2 * i + 1]);
        } else {
            for (uint32_t i = 1; i < count && written < 255; ++i)
                out[written++] = char(bytes[i]);
        }
    }
    out[written] = '\0';
}
