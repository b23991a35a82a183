// Engine-wide globals shared by the title decoder, the reader and the
// decoders. The engine runs on one thread at a time; only the two request
// flags are written from another thread (the convert window's Stop), so
// they are atomic.
#pragma once

#include <atomic>
#include <cstdint>

// Decode modes.
enum : int32_t {
    kDecodeAudioVideo = 1,
    kDecodeVideoOnly = 2,
    kDecodeAudioOnly = 3,
    kDecodeScan = 4,
};

// Fault numbers. Below kFaultFatal a fault is recoverable and cleared when
// the next picture is finished; at kFaultFatal or above decoding stops.
enum : int32_t {
    kFaultNone = 0,
    kFaultFatal = 50,
    kFaultNoPicture = 100,   // no picture header found, or frame queue full
    kFaultEndOfData = 101,
    kFaultReadError = 102,
};

extern int32_t g_decode_mode;          // starts at kDecodeAudioVideo
extern int32_t g_bulk_read;
// A stop of the job that reads: every read, scan and open gives up while it
// is set. Only whoever starts a job clears it (the convert window's run,
// the main window's adding of a source); nothing in the engine does.
extern std::atomic<int32_t> g_abort_read;
extern std::atomic<int32_t> g_decoder_stop;
extern int32_t g_fault;
extern int32_t g_audio_out_mode;       // audio output argument + 1
extern double g_source_frame_rate;

// Raises g_fault to `fault`, never lowering a fault of kFaultFatal or more:
// once decoding has stopped, a later recoverable fault must not restart it.
inline void raise_fault(int32_t fault)
{
    if (g_fault < kFaultFatal)
        g_fault = fault;
}

// Clears a recoverable fault; a fatal one stays.
inline void clear_recoverable_fault()
{
    if (g_fault < kFaultFatal)
        g_fault = kFaultNone;
}
