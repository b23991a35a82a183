// The window-side functions the engine calls by name: error and message
// boxes, log lines, scan progress, the message pump, numbered message texts
// and the data-copy routine. engine/callouts.cpp routes them to the
// CalloutHost the program installs (Qt windows in the program, a scripted
// recorder in tests); the numbered texts come from the text source the
// program installs (its language file).
#pragma once

#include <cstddef>
#include <string>

#include "base/callout_host.h"

// Numbers of the engine's texts in the "Strings" section of the language file.
enum EngineMessage : int {
    kMsgUnknownError = 0,
    kMsgFramesBufferOverflow = 1,
    kMsgUnknownAudioTrack = 2,
    kMsgAudioFormatNotSupported = 3,
    kMsgCannotInitDecoder = 4,
    kMsgReadError = 5,
    kMsgSeekError = 6,
    kMsgScanningVobFile = 7,
    kMsgScanning = 8,
    kMsgNoSequenceHeader = 9,
    kMsgWriteError = 11,
    kMsgNoMemoryForReading = 12,
    kMsgCannotRead = 13,
    kMsgInvalidBlock = 14,
    kMsgFailedToOpenIfo = 15,
    kMsgZeroSize = 17,
};

// Installs the host; null restores the silent default (boxes answer IDOK,
// progress and pumping do nothing). Returns the previous host.
CalloutHost* SetCalloutHost(CalloutHost* host);

using MessageBoxHookFn = int (*)(void* owner, const char* text,
                                 const char* caption, unsigned type);
// Set by the conversion worker for the time of a conversion.
extern MessageBoxHookFn MessageBoxHook;

// While set on a thread, the boxes the engine raises on that thread go to
// `route` (with `context`) instead of the hook or the host: a conversion run
// shows them through its own reporter and keeps their texts. Null clears.
using ThreadBoxRouteFn = int (*)(void* context, const char* text, const char* caption, unsigned type);
void SetThreadBoxRoute(ThreadBoxRouteFn route, void* context);

// The text ShowErrorOnce showed last (the transcoder empties it).
extern std::string LastErrorText;

void ShowErrorOnce(const char* text);
int EngineMessageBox(void* owner, const char* text, const char* caption,
                     unsigned type);
int HookedMessageBox(void* owner, const char* text, const char* caption,
                     unsigned type);
void EngineLogLine(const char* text);
void ScanProgressBegin(const char* text);
void ScanProgressStep(const char* text, int percent);
void ScanProgressEnd();
void PumpMessages();
void* ActiveWindow();
// The numbered text; valid until the next call. Empty until a text source
// is installed.
const char* GetEngineMessage(int number);
using EngineTextSource = std::string (*)(int number);
// The window side installs its language look-up here; null removes it.
void SetEngineTextSource(EngineTextSource source);
const char* GetErrorCaption();

void* WordMemcpy(void* destination, const void* source, std::size_t count);
void InstallMemcpyHook();
using MemcpyHookFn = void* (*)(void* destination, const void* source,
                               std::size_t count);
// Starts as a plain copy, so the engine never calls through a null hook.
extern MemcpyHookFn g_memcpy_hook;
