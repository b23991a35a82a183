// The platform services a window reaches: the program passes the real ones,
// tests pass fakes.
#pragma once

class Prompts;
class SettingsStore;
class Shell;
class TickSource;

struct WindowServices {
    Prompts& prompts;
    SettingsStore& settings;
    Shell& shell;
    TickSource& ticks;
};
