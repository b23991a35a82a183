// Opening a folder, file or address through the desktop, saying so when
// nothing could open it: a desktop without a launcher, or a launcher that
// ends with an error, would otherwise leave the command silently doing
// nothing.
#pragma once

#include <string>

class QWidget;
struct WindowServices;

// False when the shell refused it; the user has then been told. A launcher
// that fails later is told about when it ends (the box's owner is `owner`
// while that still exists).
bool OpenWithShell(WindowServices& services, QWidget* owner, const std::string& folder_or_url);
