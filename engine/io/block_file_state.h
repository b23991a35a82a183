// State of the block file layer that outlives one open input.
#pragma once

#include "engine/io/block_file.h"

struct BlockFileState {
    // Session lifetime: where kept packs go, installed by the reading session.
    FioOutputSink* sink = nullptr;
};

extern BlockFileState g_block_file;
