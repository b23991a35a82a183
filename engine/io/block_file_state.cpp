/*
 * Defines the layer's globals: the use-ASPI setting, off at start, and the kept-pack sink that
 * fio_set_output_sink swaps.
 */
#include "engine/io/block_file_state.h"

int32_t g_use_aspi = 0;
BlockFileState g_block_file;

FioOutputSink* fio_set_output_sink(FioOutputSink* sink)
{
    FioOutputSink* previous = g_block_file.sink;
    g_block_file.sink = sink;
    return previous;
}
