/*
 * Keeps the text clipboard in memory until a window exists, and after that as the X11 CLIPBOARD
 * selection, owned by a hidden 1x1 window on its own connection. clipboard_set takes ownership and
 * stores the text, which answer_request then hands to other programs. clipboard_get returns the
 * stored text while this program owns the selection. Otherwise it asks the owner for UTF8_STRING
 * and then STRING, pumping events for up to a second each, and collects INCR transfers piece by
 * piece through property notifications. All functions share the one Clip state `c`, and
 * clipboard_pump serves waiting events from the main loop.
 */
#include "platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/screen.h"
#include "platform/x11_shared.h"

namespace plat {

namespace {

// Seconds one conversion request waits for the owner's answer before it counts as failed.
constexpr double kReadTimeout = 1.0;

struct Clip {
    std::string memory;        // the clipboard when there is no window
    // X11 side, on our own connection with a hidden window.
    bool x_ready = false;
    Display* dpy = nullptr;
    Window win = 0;
    // `prop` is the property on our window into which owners write the converted text.
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, incr = 0, prop = 0;
    // True while X reports our window as CLIPBOARD owner; a SelectionClear sets it false.
    bool owned = false;
    std::string owned_text;
    // An outstanding read.
    bool waiting = false;      // SelectionNotify not yet seen
    bool reading_incr = false; // receiving an INCR transfer
    // `done` ends the wait in request(); `failed` marks a refused or missing answer.
    bool done = false;
    bool failed = false;
    std::string received;
};
Clip c;

// The desktop's clipboard once a window has been opened (and from then on, so a
// closing program still clears it there); memory before that and in tests.
bool use_x11() {
    // Once set up, the X connection stays in use for the rest of the run.
    if (c.x_ready) return true;
    if (screen_headless()) return false;
    c.dpy = detail::x11_display();
    if (!c.dpy) return false;
    c.win = XCreateSimpleWindow(c.dpy, DefaultRootWindow(c.dpy), 0, 0, 1, 1, 0, 0, 0);
    // INCR pieces arrive as PropertyNotify events on this window, so property changes must be
    // selected.
    XSelectInput(c.dpy, c.win, PropertyChangeMask);
    c.clipboard = XInternAtom(c.dpy, "CLIPBOARD", False);
    c.targets = XInternAtom(c.dpy, "TARGETS", False);
    c.utf8 = XInternAtom(c.dpy, "UTF8_STRING", False);
    c.text = XInternAtom(c.dpy, "TEXT", False);
    c.incr = XInternAtom(c.dpy, "INCR", False);
    c.prop = XInternAtom(c.dpy, "QUORVANE_CLIP", False);
    c.x_ready = true;
    return true;
}

// Replace every LF that has no CR before it by CR LF.
std::string crlf_line_ends(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (size_t i = 0; i < s.size(); ++i) {
        // Example: "a\nb\r\nc" becomes "a\r\nb\r\nc"; an existing CR LF is left as it is.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

void answer_request(const XSelectionRequestEvent& rq) {
    XSelectionEvent ev{};
    ev.type = SelectionNotify;
    ev.display = rq.display;
    ev.requestor = rq.requestor;
    ev.selection = rq.selection;
    ev.target = rq.target;
    ev.time = rq.time;
    // A reply property of 0 tells the requestor the conversion was refused: for unknown targets,
    // for too much text, or when we do not own the selection.
    ev.property = 0;
    Atom property = rq.property ? rq.property : rq.target;  // obsolete clients send none
    // XMaxRequestSize counts 4-byte units; 256 bytes are left for the request itself. Larger text
    // is refused, since nothing here sends INCR.
    long max_bytes = XMaxRequestSize(c.dpy) * 4 - 256;
    if (c.owned && rq.selection == c.clipboard) {
        if (rq.target == c.targets) {
            Atom list[4] = {c.targets, c.utf8, XA_STRING, c.text};
            XChangeProperty(c.dpy, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), 4);
            ev.property = property;
        } else if ((rq.target == c.utf8 || rq.target == XA_STRING || rq.target == c.text) &&
                   long(c.owned_text.size()) <= max_bytes) {
            // STRING and TEXT requests get the same bytes, typed as STRING.
            Atom type = rq.target == c.utf8 ? c.utf8 : XA_STRING;
            XChangeProperty(c.dpy, rq.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.owned_text.data()),
                            int(c.owned_text.size()));
            ev.property = property;
        }
    }
    XSendEvent(c.dpy, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&ev));
}

// Read (and delete) our property; false when it is missing.
bool take_property(std::string& out, Atom& type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Deleting while reading (True) is what tells an INCR owner to send its next piece.
    if (XGetWindowProperty(c.dpy, c.win, c.prop, 0, 0x1FFFFFFF, True, AnyPropertyType, &actual,
                           &format, &items, &after, &data) != Success) {
        return false;
    }
    type = actual;
    // An actual type of 0 (None) means the property does not exist.
    if (actual == 0) {
        if (data) XFree(data);
        return false;
    }
    // Data not in 8-bit format yields empty text but still counts as present.
    if (data && format == 8) out.assign(reinterpret_cast<char*>(data), items);
    else out.clear();
    if (data) XFree(data);
    return true;
}

void on_selection_notify(const XSelectionEvent& ev) {
    // Only the answer to our own outstanding read is taken.
    if (!c.waiting || ev.requestor != c.win) return;
    c.waiting = false;
    if (ev.property == 0) {
        c.failed = true;
        c.done = true;
        return;
    }
    std::string data;
    Atom type = 0;
    if (!take_property(data, type)) {
        c.failed = true;
        c.done = true;
        return;
    }
    if (type == c.incr) {  // the owner sends the text in pieces, each on a property change
        c.reading_incr = true;
        c.received.clear();
        return;
    }
    c.received = data;
    c.done = true;
}

void on_property_notify(const XPropertyEvent& ev) {
    if (!c.reading_incr || ev.window != c.win || ev.atom != c.prop || ev.state != PropertyNewValue)
        return;
    std::string piece;
    Atom type = 0;
    if (!take_property(piece, type)) return;
    // A zero-length piece marks the end of an INCR transfer.
    if (piece.empty()) {
        c.reading_incr = false;
        c.done = true;
        return;
    }
    c.received += piece;
}

// Read and answer every event that has come for the clipboard.
void serve_events() {
    while (XPending(c.dpy)) {
        XEvent ev;
        XNextEvent(c.dpy, &ev);
        switch (ev.type) {
            case SelectionRequest: answer_request(ev.xselectionrequest); break;
            case SelectionClear:
                if (ev.xselectionclear.selection == c.clipboard) c.owned = false;
                break;
            case SelectionNotify: on_selection_notify(ev.xselection); break;
            case PropertyNotify: on_property_notify(ev.xproperty); break;
            default: break;
        }
    }
    XFlush(c.dpy);
}

// Ask the owner for one target and wait (pumping) for the answer.
bool request(Atom target, std::string& out) {
    c.waiting = true;
    c.reading_incr = false;
    c.done = false;
    c.failed = false;
    c.received.clear();
    // Clearing the property first keeps stale data from a previous read from being taken as the
    // answer.
    XDeleteProperty(c.dpy, c.win, c.prop);
    XConvertSelection(c.dpy, c.clipboard, target, c.prop, c.win, CurrentTime);
    XFlush(c.dpy);
    double until = detail::real_seconds() + kReadTimeout;
    // Polls every millisecond until an answer arrives or the timeout passes.
    while (!c.done && detail::real_seconds() < until) {
        pump();
        serve_events();
        if (!c.done) detail::sleep_seconds(0.001);
    }
    // A timeout leaves `done` false, so a partly received INCR transfer is discarded.
    bool ok = c.done && !c.failed;
    c.waiting = false;
    c.reading_incr = false;
    if (ok) out = c.received;
    return ok;
}

}  // namespace

void clipboard_set(const std::string& text) {
    if (!use_x11()) {
        c.memory = text;
        return;
    }
    c.owned_text = text;
    XSetSelectionOwner(c.dpy, c.clipboard, c.win, CurrentTime);
    // Ownership is confirmed by asking X; if it was not granted, reads go to whoever the owner is.
    c.owned = XGetSelectionOwner(c.dpy, c.clipboard) == c.win;
    XFlush(c.dpy);
}

std::string clipboard_get() {
    if (!use_x11()) return crlf_line_ends(c.memory);
    // Handling events first lets a pending SelectionClear reset `owned` before it is relied on.
    serve_events();  // a SelectionClear may be waiting
    if (c.owned) return crlf_line_ends(c.owned_text);
    if (XGetSelectionOwner(c.dpy, c.clipboard) == 0) return "";
    std::string text;
    // Each attempt may wait up to kReadTimeout, so a silent owner costs up to two seconds.
    if (request(c.utf8, text) || request(XA_STRING, text)) return crlf_line_ends(text);
    return "";
}

namespace detail {
// Null until the clipboard's X connection has been set up.
Display* clipboard_display() { return c.x_ready ? c.dpy : nullptr; }
}  // namespace detail

void clipboard_pump() {
    // Events are read only when input is already waiting, so this never blocks.
    if (c.x_ready && detail::x_input_waiting(c.dpy)) serve_events();
}

}  // namespace plat
