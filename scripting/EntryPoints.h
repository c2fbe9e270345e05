// The library's exported entry points: the host calls the initialisation entry point after loading
// the library; the termination entry point does nothing.
#pragma once

#include "metamodel/Export.h"

extern "C" {
// Registers the scripting packages: on every call when the host runs in its shared-memory mode,
// otherwise once per process (a registration that raises leaves it to a later call).
DRAVIK_VIEW_API void NVInitialize_libjxdravik_lang_view();
DRAVIK_VIEW_API void NVTerminate_libjxdravik_lang_view();
}
