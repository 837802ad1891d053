#include "platform/screen.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/sound.h"
#include "platform/x11_shared.h"

namespace plat {

namespace {

constexpr double kAutoPresentPeriod = 0.032;  // automatic presentation: ~30 frames a second
constexpr double kPumpInterval = 0.001;       // fast limiters pump at most this often
constexpr double kFastPeriod = 0.002;         // limiters faster than this spin through their rests
constexpr double kLimitBacklog = 0.05;        // the limiter makes up at most this much lateness
constexpr double kHousekeeping = 0.5;         // children and closed sounds are seen to this often
constexpr const char* kWindowIconFile = "Resources/quorvane_icon.png";
constexpr int kMaxIconSide = 256;
// An icon file larger than this is no icon of ours.
constexpr uint64_t kMaxIconFileBytes = 4u << 20;

struct ScreenState {
    ScreenMode mode = ScreenMode::Headless;
    bool window_open = false;
    bool glut_ready = false;
    bool closing = false;       // our own glutDestroyWindow is running
    bool window_lost = false;   // GLUT destroyed the window behind our back
    int glut_window = 0;
    unsigned long xwindow = 0;
    Display* glut_dpy = nullptr;  // GLUT's connection (only for the close button)
    Atom wm_delete = 0;
    int win_w = 0, win_h = 0;
    GLuint texture = 0;
    int tex_w = 0, tex_h = 0;
    GLint tex_filter = 0;
    bool redraw = true;         // the window needs the frame drawn again
    bool glut_work = true;      // GLUT holds work of ours for its next event pass
    std::string title = "Quorvane";

    bool autodisplay = true;
    double last_present = -1e9;
    double last_pump = -1e9;
    double limit_last = -1e9;
    bool uploaded_once = false;
    uint64_t uploaded_generation = 0;
    int uploaded_w = 0, uploaded_h = 0;
    uint64_t upload_count = 0;
    bool close_request = false;
    uint64_t close_requests = 0;
    double close_script_at = std::numeric_limits<double>::infinity();
    void (*present_hook)() = nullptr;
};
ScreenState g;

// ---- drawing the texture ---------------------------------------------------

void draw_frame() {
    if (!g.window_open || g.texture == 0) return;
    g.redraw = false;
    glViewport(0, 0, g.win_w, g.win_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    int vx = 0, vy = 0, vw = g.win_w, vh = g.win_h;
    if (g.mode != ScreenMode::FullScreenStretched && g.tex_w > 0 && g.tex_h > 0) {
        // Uniform scale, centred; the rest of the window stays black.
        double s = std::min(double(g.win_w) / g.tex_w, double(g.win_h) / g.tex_h);
        vw = int(round_even(g.tex_w * s));
        vh = int(round_even(g.tex_h * s));
        vx = (g.win_w - vw) / 2;
        vy = (g.win_h - vh) / 2;
    }
    glViewport(vx, vy, vw, vh);
    GLint filter = (vw == g.tex_w && vh == g.tex_h) ? GL_NEAREST : GL_LINEAR;
    if (filter != g.tex_filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        g.tex_filter = filter;
    }
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, 1);
    glTexCoord2f(1, 0); glVertex2f(1, 1);
    glTexCoord2f(1, 1); glVertex2f(1, -1);
    glTexCoord2f(0, 1); glVertex2f(-1, -1);
    glEnd();
    glutSwapBuffers();
}

void make_texture(int w, int h) {
    if (g.texture == 0) glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.tex_filter = GL_LINEAR;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    g.tex_w = w;
    g.tex_h = h;
    g.uploaded_once = false;
}

// The canvas differs from what the window shows, or the window needs drawing again.
bool frame_stale() {
    const Canvas& cv = canvas();
    return !g.uploaded_once || cv.generation != g.uploaded_generation || cv.width != g.uploaded_w ||
           cv.height != g.uploaded_h || g.redraw;
}

// When automatic presentation is next due (+infinity: nothing to show). A last
// presentation "in the future" was timed on another clock: due at once.
double present_due() {
    if (!g.autodisplay || !frame_stale()) return std::numeric_limits<double>::infinity();
    const double now = now_seconds();
    return g.last_present > now ? now : g.last_present + kAutoPresentPeriod;
}

// Show the canvas: upload it only when it changed since the last upload.
void present_now() {
    const Canvas& cv = canvas();
    g.last_present = now_seconds();
    if (cv.width <= 0 || cv.height <= 0) return;
    if (g.window_open && (cv.width != g.tex_w || cv.height != g.tex_h)) make_texture(cv.width, cv.height);
    bool changed = !g.uploaded_once || cv.generation != g.uploaded_generation ||
                   cv.width != g.uploaded_w || cv.height != g.uploaded_h;
    if (changed) {
        if (g.window_open) {
            glBindTexture(GL_TEXTURE_2D, g.texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cv.width, cv.height, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, cv.pixels.data());
        }
        g.uploaded_once = true;
        g.uploaded_generation = cv.generation;
        g.uploaded_w = cv.width;
        g.uploaded_h = cv.height;
        ++g.upload_count;
    }
    // The window already shows an unchanged frame; exposes redraw on their own.
    if (changed || g.redraw) draw_frame();
}

// ---- GLUT callbacks ------------------------------------------------------------

void on_display() { draw_frame(); }

void on_reshape(int w, int h) {
    g.win_w = w;
    g.win_h = h;
    g.redraw = true;
    glutPostRedisplay();
}

void request_close() {
    g.close_request = true;
    ++g.close_requests;
}

void on_close() {
    if (g.closing) return;
    // Only reached when the close message slipped past the pump's own check:
    // GLUT has destroyed the window, so the pump opens it again.
    request_close();
    g.window_lost = true;
}

Bool is_close_message(Display*, XEvent* ev, XPointer) {
    return ev->type == ClientMessage && ev->xclient.window == g.xwindow &&
           Atom(ev->xclient.data.l[0]) == g.wm_delete;
}

// Take the window manager's close messages before GLUT sees them: GLUT would
// destroy the window, and the program decides itself (as for Esc).
void take_close_messages() {
    if (!g.glut_dpy) return;
    XEvent ev;
    while (XCheckIfEvent(g.glut_dpy, &ev, is_close_message, nullptr)) request_close();
}

// ---- opening ---------------------------------------------------------------------

bool has_glx_extension(Display* d, const char* name) {
    const char* list = glXQueryExtensionsString(d, DefaultScreen(d));
    size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

// Swaps must never wait for the monitor: progress sweeps present hundreds of times.
void disable_vsync() {
    Display* d = glXGetCurrentDisplay();
    GLXDrawable dr = glXGetCurrentDrawable();
    if (!d || !dr) return;
    using SwapEXT = void (*)(Display*, GLXDrawable, int);
    using SwapMESA = int (*)(unsigned);
    if (has_glx_extension(d, "GLX_EXT_swap_control")) {
        auto f = reinterpret_cast<SwapEXT>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (f) { f(d, dr, 0); return; }
    }
    if (has_glx_extension(d, "GLX_MESA_swap_control")) {
        auto f = reinterpret_cast<SwapMESA>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (f) f(0);
    }
}

void set_window_icon();

void open_window(ScreenMode mode, int w, int h) {
    if (!g.glut_ready) {
        if (!detail::x11_display()) {
            std::fprintf(stderr, "Quorvane: cannot open the display (is DISPLAY set?)\n");
            std::exit(1);
        }
        int argc = 1;
        char arg0[] = "Quorvane";
        char* argv[] = {arg0, nullptr};
        glutInit(&argc, argv);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
        g.glut_ready = true;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(w, h);
    DesktopSize ds = desktop_size();
    if (mode == ScreenMode::Window && ds.width > 0 && ds.height > 0) {
        int x = int(round_even((ds.width - w) / 2.0)), y = int(round_even((ds.height - h) / 2.0));
        glutInitWindowPosition(std::max(x, 0), std::max(y, 0));
    } else {
        glutInitWindowPosition(0, 0);
    }
    g.glut_window = glutCreateWindow(g.title.c_str());
    g.window_open = true;
    g.window_lost = false;
    g.mode = mode;
    g.win_w = w;
    g.win_h = h;
    g.xwindow = glXGetCurrentDrawable();
    g.glut_dpy = glXGetCurrentDisplay();
    if (g.glut_dpy) g.wm_delete = XInternAtom(g.glut_dpy, "WM_DELETE_WINDOW", False);
    set_window_icon();

    glewInit();  // the fixed-function calls need nothing beyond GL 1.2; failure is harmless
    disable_vsync();

    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(detail::keys_on_glut_char);
    glutKeyboardUpFunc(detail::keys_on_glut_char_up);
    glutSpecialFunc(detail::keys_on_glut_special);
    glutSpecialUpFunc(detail::keys_on_glut_special_up);
    glutCloseFunc(on_close);
    // A held key's repeats come as presses without releases, which the keyboard
    // queue tells from separate presses. GLUT's own repeat filter stays off: it
    // asks the server whether a key is down when it reads the release, so it
    // takes a key typed again quickly for a repeat and loses it.
    glutIgnoreKeyRepeat(0);
    if (g.glut_dpy) XkbSetDetectableAutoRepeat(g.glut_dpy, True, nullptr);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    g.texture = 0;
    make_texture(canvas().width, canvas().height);
    if (mode != ScreenMode::Window) glutFullScreen();
    g.glut_work = true;
    present_now();  // never show an uninitialised texture
}

}  // namespace

namespace detail {
double last_pump_seconds() { return g.last_pump; }
double close_script_due() { return g.close_script_at; }
}  // namespace detail

DesktopSize desktop_size() {
    Display* dpy = detail::x11_display();
    if (!dpy) return {};
    int scr = DefaultScreen(dpy);
    DesktopSize ds{DisplayWidth(dpy, scr), DisplayHeight(dpy, scr)};
    int ev_base = 0, err_base = 0;
    if (!XRRQueryExtension(dpy, &ev_base, &err_base)) return ds;
    Window root = RootWindow(dpy, scr);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return ds;
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    if (primary) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, primary);
        if (out && out->crtc) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc);
            if (crtc && crtc->width > 0 && crtc->height > 0) ds = {int(crtc->width), int(crtc->height)};
            if (crtc) XRRFreeCrtcInfo(crtc);
        }
        if (out) XRRFreeOutputInfo(out);
    }
    XRRFreeScreenResources(res);
    return ds;
}

void screen_open(ScreenMode mode, int width, int height) {
    if (g.window_open) screen_close();
    canvas_init(width, height);
    g.mode = mode;
    g.autodisplay = true;
    g.uploaded_once = false;
    g.last_present = -1e9;
    if (mode == ScreenMode::Headless) return;
    open_window(mode, width, height);
}

void screen_close() {
    if (!g.window_open) return;
    if (g.texture) glDeleteTextures(1, &g.texture);
    g.texture = 0;
    g.tex_w = g.tex_h = 0;
    g.closing = true;
    glutDestroyWindow(g.glut_window);
    glutMainLoopEvent();  // lets GLUT finish the destruction
    g.closing = false;
    g.window_open = false;
    g.glut_window = 0;
    g.xwindow = 0;
    g.glut_dpy = nullptr;
    g.mode = ScreenMode::Headless;
}

bool screen_headless() { return !g.window_open; }

void screen_set_title(const char* title) {
    g.title = title ? title : "";
    if (g.window_open) glutSetWindowTitle(g.title.c_str());
    g.glut_work = true;
}

void screen_minimize() {
    if (g.window_open) glutIconifyWindow();
    g.glut_work = true;
}

void present() {
    g.autodisplay = false;
    pump();
    present_now();
    if (g.present_hook) g.present_hook();
}

void present_set_hook(void (*hook)()) { g.present_hook = hook; }

void set_autodisplay(bool on) { g.autodisplay = on; }

bool autodisplay() { return g.autodisplay; }

uint64_t present_upload_count() { return g.upload_count; }

void limit(int n) {
    double now = now_seconds();
    if (n <= 0) {
        pump();
        g.limit_last = now;
        return;
    }
    const double period = 1.0 / n;
    // A pass time taken on another clock is no guide: never wait more than one period.
    const double target = std::min(g.limit_last + period, now + period);
    const bool spin = period < kFastPeriod && !detail::clock_is_fake();
    // A caller already late is served once; otherwise the waits below serve the window.
    if ((spin || now >= target) && detail::real_seconds() - g.last_pump >= kPumpInterval) pump();
    for (;;) {
        now = now_seconds();
        if (now >= target) break;
        if (!spin) {
            // Sleep until the pass is due, serving the window whenever it has input.
            detail::idle_until(target);
            pump();
            continue;
        }
        // Animation rates: sleeping overshoots by tens of microseconds, so sleep only
        // the longer rests, spin through the last fraction of a millisecond and pump
        // about once a millisecond.
        if (detail::real_seconds() - g.last_pump >= kPumpInterval) pump();
        const double rest = target - now_seconds();
        if (rest > 0.0003) detail::sleep_seconds(std::min(rest - 0.0002, kPumpInterval));
    }
    // Keep an even pace (a pass that ran late is made up by the next ones) unless
    // the caller fell far behind: then start counting afresh.
    g.limit_last = (now - target > kLimitBacklog) ? now : target;
}

LimitScope::LimitScope() : outer_last_(g.limit_last) {}

LimitScope::~LimitScope() { g.limit_last = outer_last_; }

void pump() {
    g.last_pump = detail::real_seconds();
    // GLUT is served when its connection has input or it holds work of ours
    // (full screen, minimising): its event pass costs several system calls.
    if (g.window_open && (g.glut_work || detail::x_input_waiting(g.glut_dpy))) {
        g.glut_work = false;
        take_close_messages();
        glutMainLoopEvent();
        if (g.window_lost) {
            g.window_open = false;
            g.texture = 0;
            g.tex_w = g.tex_h = 0;
            open_window(g.mode, canvas().width, canvas().height);
        }
    }
    if (g.autodisplay && present_due() <= now_seconds()) present_now();
    clipboard_pump();
    reap_children();
    sound_pump();
    detail::keys_deliver_scripted();
    if (g.close_script_at <= now_seconds()) {
        g.close_script_at = std::numeric_limits<double>::infinity();
        request_close();
    }
    timer_poll();
}

void wait_input() {
    if (keys_pending()) return;
    detail::idle_until(std::numeric_limits<double>::infinity());
}

namespace detail {

bool x_input_waiting(Display* d) {
    if (!d) return false;
    if (XEventsQueued(d, QueuedAlready) > 0) return true;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void idle_until(double until) {
    double wake = std::min({until, timer_due(), keys_script_due(), g.close_script_at, present_due()});
    if (g.window_open && g.glut_work) wake = std::min(wake, now_seconds());
    if (clock_is_fake()) {
        // Nothing can come on the fake clock but what is due on it.
        if (!std::isinf(wake)) clock_advance_to(wake);
        return;
    }
    const double now = now_seconds();
    if (children_running() || sounds_closing()) wake = std::min(wake, now + kHousekeeping);
    if (wake <= now) return;

    // GLUT's connection and the clipboard's. Events already read off a connection
    // would wake no poll: then there is something to serve now.
    pollfd fds[2];
    nfds_t count = 0;
    for (Display* d : {g.window_open ? g.glut_dpy : nullptr, clipboard_display()}) {
        if (!d) continue;
        if (XEventsQueued(d, QueuedAfterFlush) > 0) return;
        fds[count++] = pollfd{ConnectionNumber(d), POLLIN, 0};
    }
    // Nothing can end an endless wait without a connection: look again in a while.
    if (std::isinf(wake) && count == 0) wake = now + kHousekeeping;
    if (std::isinf(wake)) {
        ::ppoll(fds, count, nullptr, nullptr);
        return;
    }
    const double rest = wake - now;
    timespec ts;
    ts.tv_sec = time_t(rest);
    ts.tv_nsec = long((rest - double(ts.tv_sec)) * 1e9);
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    ::ppoll(fds, count, &ts, nullptr);
}

}  // namespace detail

unsigned long window_handle() { return g.window_open ? g.xwindow : 0; }

uint8_t opacity_byte(double opacity) { return uint8_t(uint64_t(round_even(opacity)) & 0xFF); }

namespace {
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

void set_window_opacity(unsigned long window, double opacity) {
    if (window == 0 || !g.window_open) return;
    Display* dpy = detail::x11_display();
    if (!dpy) return;
    // A bad handle must not end the program: X errors are ignored for this call.
    XSync(dpy, False);
    auto old_handler = XSetErrorHandler(ignore_x_error);
    Window w = window, root = 0, parent = 0;
    for (int depth = 0; depth < 64; ++depth) {
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        w = parent;
    }
    unsigned long value = (unsigned long)opacity_byte(opacity) * 0x01010101UL;  // alpha * 0xFFFFFFFF / 255
    Atom prop = XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False);
    XChangeProperty(dpy, w, prop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(dpy, False);
    XSetErrorHandler(old_handler);
}

std::vector<unsigned long> net_wm_icon(const Image& icon) {
    if (!icon.valid() || icon.pixels.size() != size_t(icon.width) * size_t(icon.height)) return {};
    std::vector<unsigned long> out;
    out.reserve(2 + icon.pixels.size());
    out.push_back((unsigned long)icon.width);
    out.push_back((unsigned long)icon.height);
    for (uint32_t px : icon.pixels) out.push_back(px);
    return out;
}

namespace {

// The icon picture decoded once, with its alpha; empty when it is missing,
// does not decode or is larger than an icon (and than one X request) should
// be, which its header tells before any decoding.
const std::vector<unsigned long>& window_icon() {
    static bool tried = false;
    static std::vector<unsigned long> icon;
    if (!tried) {
        tried = true;
        std::string bytes;
        if (read_regular_file(resolve_case(kWindowIconFile), kMaxIconFileBytes, bytes)) {
            icon = net_wm_icon(image_decode(bytes, Alpha::Kept, [](PictureSize size) {
                return size.width <= kMaxIconSide && size.height <= kMaxIconSide;
            }));
        }
    }
    return icon;
}

void set_window_icon() {
    const std::vector<unsigned long>& icon = window_icon();
    Display* dpy = detail::x11_display();
    if (icon.empty() || !dpy || !g.xwindow) return;
    if (g.glut_dpy) XSync(g.glut_dpy, False);  // the window exists for our connection too
    XSync(dpy, False);
    auto old_handler = XSetErrorHandler(ignore_x_error);
    Atom prop = XInternAtom(dpy, "_NET_WM_ICON", False);
    XChangeProperty(dpy, g.xwindow, prop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
    XSync(dpy, False);
    XSetErrorHandler(old_handler);
}

}  // namespace

bool compositor_running() {
    Display* dpy = detail::x11_display();
    if (!dpy) return false;
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(dpy));
    Atom sel = XInternAtom(dpy, name, False);
    return XGetSelectionOwner(dpy, sel) != 0;
}

bool take_close_request() {
    bool r = g.close_request;
    g.close_request = false;
    return r;
}

bool close_requested() { return g.close_request; }

uint64_t close_request_count() { return g.close_requests; }

void close_script(double seconds) { g.close_script_at = now_seconds() + seconds; }

}  // namespace plat
