// A file drag source for the window tests: drops files on the window under a
// screen point, speaking XDND version 3 and serving the files as text/uri-list,
// as a file manager does. Every wait is bounded, so it never hangs a test.
//
//   xdnd_drop X Y FILE...
//
// Prints what the target answered; exits 0 when the drop was finished by the
// target, 1 on a usage or display error, 2 when the target never answered.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Bounds one pumpUntil call, not the whole run: main makes at most four waits, so the worst case
// is about 80 seconds.
constexpr int answerTimeoutMs = 20000;

// Atoms belong to the display server, so they are looked up once per connection. Passing False
// creates a name that nobody has interned yet, which keeps a lookup from giving None just because
// this program came first.
struct Atoms
{
    explicit Atoms (Display* d)
        : aware (XInternAtom (d, "XdndAware", False)),
          enter (XInternAtom (d, "XdndEnter", False)),
          position (XInternAtom (d, "XdndPosition", False)),
          status (XInternAtom (d, "XdndStatus", False)),
          drop (XInternAtom (d, "XdndDrop", False)),
          finished (XInternAtom (d, "XdndFinished", False)),
          leave (XInternAtom (d, "XdndLeave", False)),
          selection (XInternAtom (d, "XdndSelection", False)),
          typeList (XInternAtom (d, "XdndTypeList", False)),
          actionCopy (XInternAtom (d, "XdndActionCopy", False)),
          uriList (XInternAtom (d, "text/uri-list", False))
    {
    }

    Atom aware, enter, position, status, drop, finished, leave, selection, typeList, actionCopy, uriList;
};

std::string uriFor (const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file://";

    // The unsigned type matters: with a signed char, bytes above 127 would be negative, and the
    // shift below would index outside the 16 hex digits. Byte 0xC3 gives digits 12 and 3, "%C3".
    for (const unsigned char c : path)
    {
        if (std::isalnum (c) || std::strchr ("/-._~", c) != nullptr)
        {
            uri += (char) c;
        }
        else
        {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }

    return uri;
}

// Tests only that the property exists; the version stored in it is not looked at. A missing
// property still returns Success but leaves the type None.
bool isAware (Display* d, Window w, const Atoms& atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (d, w, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) != Success)
        return false;

    if (data != nullptr)
        XFree (data);

    return type != None;
}

/** The outermost XDND-aware window under the root point, or None. */
Window findTarget (Display* d, Window root, int x, int y, const Atoms& atoms)
{
    Window w = root;

    // Each round asks which child of w holds the root point, then steps into it. The root itself
    // is not tested, and 32 levels bound the descent.
    for (int depth = 0; depth < 32; ++depth)
    {
        Window child = None;
        int cx = 0, cy = 0;

        if (! XTranslateCoordinates (d, root, w, x, y, &cx, &cy, &child) || child == None)
            return None;

        if (isAware (d, child, atoms))
            return child;

        w = child;
    }

    return None;
}

void sendMessage (Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e;
    std::memset (&e, 0, sizeof (e));
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // An empty event mask delivers the message to the client that created the target window. The
    // flush pushes it out at once instead of leaving it in Xlib's output buffer.
    XSendEvent (d, target, False, NoEventMask, &e);
    XFlush (d);
}

// The dragging side of the exchange: it answers data requests and records client messages while
// main waits. It closes nothing itself; main destroys the window and closes the display, and the
// atoms must outlive it. main fills it as an aggregate, so the order of the first four fields
// matters.
struct Source
{
    Display* display;
    Window window;
    const Atoms& atoms;
    std::string uris;
    int selectionRequests = 0;

    void serve (const XSelectionRequestEvent& request) const
    {
        XEvent reply;
        std::memset (&reply, 0, sizeof (reply));
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that the conversion was refused; it stays that way for any
        // target other than the URI list.
        reply.xselection.property = None;

        if (request.target == atoms.uriList && request.property != None)
        {
            // The data has to be on the requestor's window before the notify goes out, because the
            // notify is its signal to read the property.
            XChangeProperty (display, request.requestor, request.property, atoms.uriList, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (uris.data()), (int) uris.size());
            reply.xselection.property = request.property;
        }

        XSendEvent (display, request.requestor, True, NoEventMask, &reply);
        XFlush (display);
    }

    /** Handles events (serving the data whenever asked) until done() holds or the time runs out. */
    template <typename Done>
    bool pumpUntil (Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (answerTimeoutMs);

        for (;;)
        {
            // Empty the queue before sleeping: Xlib may already have read events off the socket,
            // and select would not wake for those.
            while (XPending (display) > 0)
            {
                XEvent e;
                XNextEvent (display, &e);

                if (e.type == SelectionRequest)
                {
                    ++selectionRequests;
                    serve (e.xselectionrequest);
                }
                else if (e.type == ClientMessage)
                {
                    last = e.xclient;
                    ++messages;
                }
            }

            if (done())
                return true;

            const auto left = std::chrono::duration_cast<std::chrono::microseconds> (end - std::chrono::steady_clock::now()).count();

            if (left <= 0)
                return false;

            const int fd = ConnectionNumber (display);
            fd_set fds;
            FD_ZERO (&fds);
            FD_SET (fd, &fds);
            // Splits the remaining microseconds: 1500000 becomes 1 s and 500000 us. The result of
            // select is not needed, since the loop checks the queue and the clock again after any
            // wake-up.
            timeval tv { (time_t) (left / 1000000), (suseconds_t) (left % 1000000) };
            select (fd + 1, &fds, nullptr, nullptr, &tv);
        }
    }

    /** Waits for the next client message of the type. */
    bool waitFor (Atom type)
    {
        // Only messages handled from here on count, so the first status, still held in last,
        // cannot satisfy the wait for the second.
        const auto before = messages;
        return pumpUntil ([&]
                          { return messages > before && last.message_type == type; });
    }

    // The newest client message and the number seen so far. main reads the accept bit from last
    // straight after waitFor, before another pump can replace it.
    XClientMessageEvent last {};
    int messages = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s X Y FILE...\n", argv[0]);
        return 1;
    }

    const int x = std::atoi (argv[1]);
    const int y = std::atoi (argv[2]);

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "xdnd_drop: no display\n");
        return 1;
    }

    const Atoms atoms (display);
    const Window root = DefaultRootWindow (display);
    const Window target = findTarget (display, root, x, y, atoms);

    if (target == None)
    {
        std::fprintf (stderr, "xdnd_drop: no XDND-aware window at %d, %d\n", x, y);
        XCloseDisplay (display);
        return 1;
    }

    // Never mapped, so nothing shows on screen; it exists to own the selection and to be the
    // address the target replies to.
    Source source { display, XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0), atoms, {} };

    // The text/uri-list format ends each line with CRLF, the last one included.
    for (int i = 3; i < argc; ++i)
        source.uris += uriFor (argv[i]) + "\r\n";

    // Ownership comes before the enter message, because the target may ask for the selection as
    // soon as it hears of the drag.
    XSetSelectionOwner (display, atoms.selection, source.window, CurrentTime);
    XChangeProperty (display, source.window, atoms.typeList, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&atoms.uriList), 1);
    XFlush (display);

    const long win = (long) source.window;

    // Enter and a first position: the target asks for the data and answers.
    sendMessage (display, target, atoms.enter, win, 3L << 24, (long) atoms.uriList, None, None);
    // The root position travels in one value, x in the high 16 bits and y in the low: 815, 610 is
    // 815 * 65536 + 610 = 53412450.
    sendMessage (display, target, atoms.position, win, 0, ((long) x << 16) | (y & 0xffff), CurrentTime, (long) atoms.actionCopy);

    if (! source.waitFor (atoms.status))
    {
        std::printf ("no status from the target\n");
        // Ends the drag that enter began, so the target is not left waiting for a drop.
        sendMessage (display, target, atoms.leave, win, 0, 0, 0, 0);
        XCloseDisplay (display);
        return 2;
    }

    // A timeout here is not fatal: the run goes on, and the printed count shows 0 requests.
    source.pumpUntil ([&]
                      { return source.selectionRequests > 0; });

    // A move by one pixel, now that the target holds the files, then the drop.
    sendMessage (display, target, atoms.position, win, 0, ((long) (x + 1) << 16) | (y & 0xffff), CurrentTime, (long) atoms.actionCopy);
    const bool moved = source.waitFor (atoms.status);
    // Bit 0 of the second value in a status message says whether the target would take a drop at
    // this point.
    const bool accepted = moved && (source.last.data.l[1] & 1) != 0;

    sendMessage (display, target, atoms.drop, win, 0, CurrentTime, 0, 0);
    // This wait also serves data requests, so a target that fetches the files only after the drop
    // still gets them. The exit code rests on this answer alone; a refusal shows up just as
    // "accept 0" in the output.
    const bool finished = source.waitFor (atoms.finished);

    std::printf ("data asked %d, status accept %d, finished %d\n", source.selectionRequests, accepted ? 1 : 0, finished ? 1 : 0);
    XDestroyWindow (display, source.window);
    XCloseDisplay (display);
    return finished ? 0 : 2;
}
