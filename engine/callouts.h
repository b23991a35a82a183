// The window-side functions the engine calls by name: error and message
// boxes, log lines, scan progress, the message pump, numbered message texts
// and the data-copy routine. They are defined in convert/engine_callouts.cpp;
// what they show or pump is done by the CalloutHost the program installs
// (Qt windows in the program, a scripted recorder in tests).
#pragma once

#include <cstddef>
#include <string>

// Box types and answers keep the platform's numbers: the worker hands them
// through the convert window's message-box exchange unchanged.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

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

// What the program supplies behind the call-outs.
class CalloutHost {
public:
    virtual ~CalloutHost() = default;
    // A message box owned by `owner` (null: none); returns the pressed button.
    virtual int message_box(void* owner, const char* text, const char* caption,
                            unsigned type) = 0;
    // The calling thread's active window, the owner of error boxes.
    virtual void* active_window() { return nullptr; }
    virtual void progress_begin(const char* text) = 0;
    virtual void progress_step(const char* text, int percent) = 0;
    virtual void progress_end() = 0;
    // Handle the window messages waiting on the calling thread.
    virtual void pump_messages() = 0;
};

// Installs the host; null restores the silent default (boxes answer IDOK,
// progress and pumping do nothing). Returns the previous host.
CalloutHost* SetCalloutHost(CalloutHost* host);

using MessageBoxHookFn = int (*)(void* owner, const char* text,
                                 const char* caption, unsigned type);
// Set by the conversion worker for the time of a conversion.
extern MessageBoxHookFn MessageBoxHook;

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
// The numbered text; valid until the next call.
const char* GetEngineMessage(int number);
const char* GetErrorCaption();

void* WordMemcpy(void* destination, const void* source, std::size_t count);
void InstallMemcpyHook();
using MemcpyHookFn = void* (*)(void* destination, const void* source,
                               std::size_t count);
// Starts as a plain copy, so the engine never calls through a null hook.
extern MemcpyHookFn g_memcpy_hook;
