// Linked into the test programs of sanitized builds only.
//
// Mesa's software OpenGL driver is loaded when a window first draws with OpenGL
// and unloaded again when the display closes, before LeakSanitizer looks at the
// heap at exit. What the driver still holds through its own globals then looks
// leaked, from a module nobody can name any more, so no suppression can match it.
// Holding the driver for the whole process keeps its globals, and the check sees
// those allocations as the reachable objects they are.

#include <dlfcn.h>
#include <initializer_list>

namespace {

const bool driverKept = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE))
            return true;
    }
    return false;
}();

} // namespace
