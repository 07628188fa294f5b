#include "tests/support/WindowDisplay.h"

#include <dlfcn.h>

namespace vk05test
{
namespace
{
    bool windowsPossible = false;

    // Every atom JUCE 7's X11 windows look up only if it exists.
    constexpr const char* windowManagerAtoms[] {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "_NET_WM_PING",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA",
        "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_COMBO"
    };
} // namespace

WindowDisplay::WindowDisplay()
{
    // Loaded as JUCE loads it, so the tests need no link to libX11. Never
    // unloaded: JUCE holds it for the whole run as well.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
    auto internAtom = (InternAtom) dlsym (x11, "XInternAtom");
    closeDisplay = (CloseDisplay) dlsym (x11, "XCloseDisplay");

    if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
        return;

    display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    bool allInterned = true;

    for (const auto* name : windowManagerAtoms)
        allInterned = internAtom (display, name, 0) != 0 && allInterned;

    windowsPossible = allInterned;
}

WindowDisplay::~WindowDisplay()
{
    windowsPossible = false;

    if (display != nullptr)
        closeDisplay (display);
}

bool displayCanHostWindows() noexcept { return windowsPossible; }
} // namespace vk05test
