// Linked into the sanitizer build's tests: a library stays mapped until the process ends. The
// leak check at exit names each frame of a block's stack by the modules mapped then and takes the
// data of those modules as roots. The GL driver that a display loads is closed with the display,
// before that check: what its globals still held turned into leaks whose frames lie in no module
// ("<unknown module>"), which no suppression can match. Kept mapped, those blocks stay reachable
// and the driver's own leaks carry its name. scripts/LEAKS.md says why this hides none of ours.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
