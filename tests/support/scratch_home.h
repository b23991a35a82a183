// A home folder of this test process. The main window makes its default
// output folder (Documents/My Videos, or the Lumadra fallback) in the
// user's home when it opens, so a test program that opens it points HOME,
// and the XDG folders Qt finds from it, at a scratch folder first: before
// the QApplication, which reads them.
#pragma once

#include <cstdlib>

#include "tests/support/scratch_folder.h"

class ScratchHome {
public:
    ScratchHome()
    {
        setenv("HOME", folder.string().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / ".local" / "share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / ".cache").c_str(), 1);
    }

    const ScratchFolder folder{"home"};
};
