// State of the SCSI transport module.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/scsi/scsi_transport.h"

struct AspiDrive {
    std::string key;  // device node or image file the transport serves
    std::unique_ptr<ScsiTransport> transport;
};

struct AspiState {
    // Program lifetime: load references and the next drive handle (handles
    // are never reused, so a stale handle can never reach another drive).
    int32_t load_count = 0;
    int32_t next_handle = 1;
    // Loaded lifetime: the open drives by handle; emptied by the last unload.
    std::map<int32_t, AspiDrive> drives;
};

extern AspiState g_aspi;
