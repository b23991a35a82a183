#include "engine/callouts.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// Used until the program installs its own host: nothing is shown, every
// box answers OK.
class SilentHost final : public CalloutHost {
public:
    int message_box(void*, const char*, const char*, unsigned) override { return IDOK; }
    void progress_begin(const char*) override {}
    void progress_step(const char*, int) override {}
    void progress_end() override {}
    void pump_messages() override {}
};

SilentHost silent_host;
CalloutHost* current_host = &silent_host;

void* plain_memcpy(void* destination, const void* source, std::size_t count)
{
    return std::memcpy(destination, source, count);
}

// Per thread, so that routing one thread's boxes never races with another's.
thread_local ThreadBoxRouteFn box_route = nullptr;
thread_local void* box_route_context = nullptr;

// Written once on the GUI thread before any worker starts.
std::atomic<EngineTextSource> text_source{nullptr};

}  // namespace

MessageBoxHookFn MessageBoxHook = nullptr;
std::string LastErrorText;
MemcpyHookFn g_memcpy_hook = plain_memcpy;

CalloutHost* SetCalloutHost(CalloutHost* host)
{
    CalloutHost* previous = current_host == &silent_host ? nullptr : current_host;
    current_host = host ? host : &silent_host;
    return previous;
}

void* ActiveWindow() { return current_host->active_window(); }

void ShowErrorOnce(const char* text)
{
    if (!text)
        text = "";
    if (LastErrorText == text)
        return;
    HookedMessageBox(ActiveWindow(), text, GetErrorCaption(), MB_ICONERROR | MB_OK);
    LastErrorText = text;
}

int EngineMessageBox(void* owner, const char* text, const char* caption, unsigned type)
{
    return HookedMessageBox(owner, text, caption, type);
}

void SetThreadBoxRoute(ThreadBoxRouteFn route, void* context)
{
    box_route = route;
    box_route_context = route ? context : nullptr;
}

int HookedMessageBox(void* owner, const char* text, const char* caption, unsigned type)
{
    if (box_route)
        return box_route(box_route_context, text ? text : "", caption ? caption : "", type);
    if (MessageBoxHook)
        return MessageBoxHook(owner, text, caption, type);
    return current_host->message_box(owner, text, caption, type);
}

void EngineLogLine(const char*) {}

void ScanProgressBegin(const char* text) { current_host->progress_begin(text); }
void ScanProgressStep(const char* text, int percent) { current_host->progress_step(text, percent); }
void ScanProgressEnd() { current_host->progress_end(); }
void PumpMessages() { current_host->pump_messages(); }

void SetEngineTextSource(EngineTextSource source) { text_source.store(source); }

const char* GetEngineMessage(int number)
{
    static std::string text;
    const EngineTextSource source = text_source.load();
    text = source ? source(number) : std::string();
    return text.c_str();
}

const char* GetErrorCaption() { return "Lumadra Error"; }

void* WordMemcpy(void* destination, const void* source, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    const std::size_t head = count % 4;
    for (std::size_t i = 0; i < head; ++i)
        out[i] = in[i];
    // The rest is whole 32-bit words. The ranges never overlap, so one block
    // copy gives the same bytes as moving word by word, at the library's
    // speed (this carries every decoded picture into the frame queue).
    if (count > head)
        std::memcpy(out + head, in + head, count - head);
    return destination;
}

void InstallMemcpyHook() { g_memcpy_hook = WordMemcpy; }
