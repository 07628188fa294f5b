#pragma once

namespace vk05test
{
/** Readies the X display for JUCE's in-process windows for the whole test run.

    JUCE 7 looks the window-manager atoms (WM_PROTOCOLS, ...) up only if they
    exist, and on a bare X server with no window manager they don't: making a
    window there ends the process with BadAtom. This interns them through a
    connection of its own, held open until the run ends so that the server
    cannot reset and drop them. Create one in main, before JUCE opens the display.
*/
class WindowDisplay
{
public:
    WindowDisplay();
    ~WindowDisplay();

    WindowDisplay (const WindowDisplay&) = delete;
    WindowDisplay& operator= (const WindowDisplay&) = delete;

private:
    void* display = nullptr;
    int (*closeDisplay) (void*) = nullptr;
};

/** False when there is no X display to open (or no libX11): then no test can make a window. */
bool displayCanHostWindows() noexcept;
} // namespace vk05test
