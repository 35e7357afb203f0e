// JUCE looks up a window manager's atoms only when they exist, and a bare
// virtual display without a window manager has none: JUCE then sets window
// properties of atom 0, which X answers with an error that ends the program.
// So the test program makes them exist before JUCE opens its display, and
// keeps its connection open, because the server forgets atoms when its last
// client leaves.
//
// It also sets Xlib up as a host does before it opens plug-in windows: JUCE
// does both only for an application of its own. Without thread support, the
// OpenGL renderer's thread and the message thread share the connection
// unguarded and corrupt its requests; without a handler of its own, any X
// error (which a plug-in cannot always avoid) makes Xlib end the program.
#include "XErrors.h"

#include <X11/Xlib.h>

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" int _Xdebug;

namespace
{
std::atomic<int> reportedErrors { 0 };
int reportXError (Display* display, XErrorEvent* event)
{
    // The first few in full; a flood would drown the test's output.
    if (reportedErrors.fetch_add (1) < 10)
    {
        char text[128] {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::fprintf (stderr, "X error %s (request %d.%d, resource 0x%lx, serial %lu, connection %d)\n", text, event->request_code,
                      event->minor_code, event->resourceid, event->serial, ConnectionNumber (display));
        // With VELQO_X_DEBUG set every connection is synchronous, so the
        // stack shows the call that caused the error.
        if (std::getenv ("VELQO_X_DEBUG") != nullptr)
        {
            void* frames[40];
            backtrace_symbols_fd (frames, backtrace (frames, 40), 2);
        }
    }
    return 0;
}

class WindowManagerAtoms
{
public:
    WindowManagerAtoms() : display (openDisplay())
    {
        if (display == nullptr)
            return;

        for (const auto* name : names)
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    static Display* openDisplay()
    {
        XInitThreads();
        XSetErrorHandler (reportXError);
        if (std::getenv ("VELQO_X_DEBUG") != nullptr)
            _Xdebug = 1;
        return XOpenDisplay (nullptr);
    }

    static constexpr const char* names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
    };

    friend int velqo::test::countTopLevelWindows();
    Display* display;
};

const WindowManagerAtoms atoms;
} // namespace

int velqo::test::countReportedXErrors() noexcept { return reportedErrors.load(); }

int velqo::test::countTopLevelWindows()
{
    // The root's children only: asking about each one could name a window
    // destroyed meanwhile, an X error.
    if (atoms.display == nullptr)
        return 0;
    Window root {}, parent {};
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (atoms.display, DefaultRootWindow (atoms.display), &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return static_cast<int> (count);
}
