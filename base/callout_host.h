// What the program supplies behind the engine's call-outs: message boxes,
// scan progress and message pumping. The engine routes its call-outs to an
// installed host (engine/callouts.h); the platform layer supplies the Qt one.
#pragma once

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
