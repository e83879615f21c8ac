// A launcher, as a Wayland desktop has one, for the end-to-end tests: it
// shows a small window, and once that window has the keyboard it asks the
// compositor for an activation token for the program it would start, with
// the serial of that focus (as a launcher does with the click or key that
// starts a program). It keeps its window, and so its claim to hand the focus
// on, until its standard input closes. Meanwhile it tells, a line each, what
// a person at its window would see:
//
//   keyboard enter     its window has the keyboard (typed keys go there)
//   keyboard leave     another window has taken the keyboard
//   clipboard TEXT     the clipboard's text, as a paste in its window gives
//                      it (read each time the window gets the keyboard, and
//                      whenever the clipboard changes while it has it)
//   token TOKEN        the activation token for the program it would start
//
//   wayland_launcher < pipe > report     (WAYLAND_DISPLAY names the compositor)
//
// Exit status 0 after the token was printed and the input closed; 1 when
// the compositor lacks what it needs or the connection broke.

#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { Width = 200, Height = 100 };

struct TLauncher {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct xdg_wm_base* wmBase;
    struct xdg_activation_v1* activation;
    struct wl_data_device_manager* dataDeviceManager;
    struct wl_display* display;
    struct wl_surface* surface;
    struct wl_keyboard* keyboard;
    int asked; // the token has been asked for
    int done;  // the token has been printed
};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct TLauncher* l = data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        l->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        l->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0)
        l->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        l->wmBase = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        l->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
    else if (strcmp(interface, wl_data_device_manager_interface.name) == 0)
        l->dataDeviceManager =
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 1);
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener RegistryListener = {Global, GlobalRemove};

static void Ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener WmBaseListener = {Ping};

// A plain grey buffer for the window, in shared memory.
static struct wl_buffer* Buffer(struct wl_shm* shm) {
    const int stride = Width * 4, size = stride * Height;
    const int fd = memfd_create("launcher", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return NULL;
    void* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    memset(pixels, 0x80, size);
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, Width, Height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static void SurfaceConfigure(void* data, struct xdg_surface* surface, uint32_t serial) {
    struct TLauncher* l = data;
    xdg_surface_ack_configure(surface, serial);
    struct wl_buffer* buffer = Buffer(l->shm);
    if (buffer) {
        wl_surface_attach(l->surface, buffer, 0, 0);
        wl_surface_damage(l->surface, 0, 0, Width, Height);
    }
    wl_surface_commit(l->surface);
}
static const struct xdg_surface_listener SurfaceListener = {SurfaceConfigure};

static void ToplevelConfigure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                              int32_t height, struct wl_array* states) {
    (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}
static void ToplevelClose(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
}
// (Bound at version 1: the later events do not come.)
static const struct xdg_toplevel_listener ToplevelListener = {.configure = ToplevelConfigure,
                                                              .close = ToplevelClose};

static void TokenDone(void* data, struct xdg_activation_token_v1* token, const char* text) {
    struct TLauncher* l = data;
    printf("token %s\n", text);
    fflush(stdout);
    xdg_activation_token_v1_destroy(token);
    l->done = 1;
}
static const struct xdg_activation_token_v1_listener TokenListener = {TokenDone};

static void KeyboardKeymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd,
                           uint32_t size) {
    (void)data, (void)keyboard, (void)format, (void)size;
    close(fd);
}
// The window has the keyboard: the token for the launch, with this serial.
static void KeyboardEnter(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                          struct wl_surface* surface, struct wl_array* keys) {
    struct TLauncher* l = data;
    (void)keyboard, (void)keys;
    if (surface != l->surface)
        return;
    printf("keyboard enter\n");
    fflush(stdout);
    if (l->asked)
        return;
    l->asked = 1;
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(l->activation);
    xdg_activation_token_v1_add_listener(token, &TokenListener, l);
    xdg_activation_token_v1_set_serial(token, serial, l->seat);
    xdg_activation_token_v1_set_surface(token, l->surface);
    xdg_activation_token_v1_set_app_id(token, "cz.numerka.numerka");
    xdg_activation_token_v1_commit(token);
}
static void KeyboardLeave(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                          struct wl_surface* surface) {
    (void)data, (void)keyboard, (void)serial, (void)surface;
    printf("keyboard leave\n");
    fflush(stdout);
}
static void KeyboardKey(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                        uint32_t key, uint32_t state) {
    (void)data, (void)keyboard, (void)serial, (void)time, (void)key, (void)state;
}
static void KeyboardModifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                              uint32_t depressed, uint32_t latched, uint32_t locked,
                              uint32_t group) {
    (void)data, (void)keyboard, (void)serial, (void)depressed, (void)latched, (void)locked;
    (void)group;
}
static const struct wl_keyboard_listener KeyboardListener = {.keymap = KeyboardKeymap,
                                                             .enter = KeyboardEnter,
                                                             .leave = KeyboardLeave,
                                                             .key = KeyboardKey,
                                                             .modifiers = KeyboardModifiers};

// The clipboard's offers: each says which types it has; the one that
// becomes the selection is read as plain text, as a paste would read it.
static const char* const TextType = "text/plain;charset=utf-8";

static void OfferType(void* data, struct wl_data_offer* offer, const char* type) {
    (void)data;
    if (strcmp(type, TextType) == 0)
        wl_data_offer_set_user_data(offer, (void*)TextType);
}
// (Bound at version 1: the later events do not come.)
static const struct wl_data_offer_listener OfferListener = {.offer = OfferType};

static void DataOffer(void* data, struct wl_data_device* device, struct wl_data_offer* offer) {
    (void)data, (void)device;
    wl_data_offer_add_listener(offer, &OfferListener, NULL);
}
static void DataEnter(void* data, struct wl_data_device* device, uint32_t serial,
                      struct wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                      struct wl_data_offer* offer) {
    (void)data, (void)device, (void)serial, (void)surface, (void)x, (void)y, (void)offer;
}
static void DataLeave(void* data, struct wl_data_device* device) {
    (void)data, (void)device;
}
static void DataMotion(void* data, struct wl_data_device* device, uint32_t time, wl_fixed_t x,
                       wl_fixed_t y) {
    (void)data, (void)device, (void)time, (void)x, (void)y;
}
static void DataDrop(void* data, struct wl_data_device* device) {
    (void)data, (void)device;
}
// The selection: its text, read whole (for at most 5 s) from the program
// that owns it, on one line.
static void Selection(void* data, struct wl_data_device* device, struct wl_data_offer* offer) {
    struct TLauncher* l = data;
    (void)device;
    if (!offer)
        return;
    int fds[2];
    if (wl_data_offer_get_user_data(offer) == TextType && pipe2(fds, O_CLOEXEC) == 0) {
        wl_data_offer_receive(offer, TextType, fds[1]);
        close(fds[1]);
        wl_display_flush(l->display);
        char* text = NULL;
        size_t length = 0, room = 0;
        struct pollfd in = {fds[0], POLLIN, 0};
        while (poll(&in, 1, 5000) > 0) {
            if (length + 4096 > room) {
                room = 2 * room + 4096;
                char* larger = realloc(text, room);
                if (!larger)
                    break;
                text = larger;
            }
            const ssize_t got = read(fds[0], text + length, room - length);
            if (got <= 0)
                break;
            length += (size_t)got;
        }
        close(fds[0]);
        printf("clipboard %.*s\n", (int)length, text ? text : "");
        fflush(stdout);
        free(text);
    }
    wl_data_offer_destroy(offer);
}
static const struct wl_data_device_listener DataDeviceListener = {.data_offer = DataOffer,
                                                                  .enter = DataEnter,
                                                                  .leave = DataLeave,
                                                                  .motion = DataMotion,
                                                                  .drop = DataDrop,
                                                                  .selection = Selection};

static void SeatCapabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct TLauncher* l = data;
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !l->keyboard) {
        l->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(l->keyboard, &KeyboardListener, l);
    }
}
static void SeatName(void* data, struct wl_seat* seat, const char* name) {
    (void)data, (void)seat, (void)name;
}
static const struct wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

int main(void) {
    struct TLauncher l = {0};
    struct wl_display* display = wl_display_connect(NULL);
    l.display = display;
    if (!display) {
        fprintf(stderr, "wayland_launcher: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &l);
    wl_display_roundtrip(display);
    if (!l.compositor || !l.shm || !l.seat || !l.wmBase || !l.activation || !l.dataDeviceManager) {
        fprintf(stderr, "wayland_launcher: the compositor lacks a global it needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(l.wmBase, &WmBaseListener, &l);
    wl_seat_add_listener(l.seat, &SeatListener, &l);
    struct wl_data_device* dataDevice =
        wl_data_device_manager_get_data_device(l.dataDeviceManager, l.seat);
    wl_data_device_add_listener(dataDevice, &DataDeviceListener, &l);

    l.surface = wl_compositor_create_surface(l.compositor);
    struct xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(l.wmBase, l.surface);
    xdg_surface_add_listener(xdgSurface, &SurfaceListener, &l);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &l);
    xdg_toplevel_set_title(toplevel, "Launcher");
    wl_surface_commit(l.surface);

    // Serves the compositor until the input closes (after the token).
    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0)
            return l.done ? 0 : 1;
        if (wl_display_flush(display) < 0 && !l.done)
            return 1;
        if (poll(fds, 2, -1) < 0)
            return 1;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return l.done ? 0 : 1;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) < 0)
            return l.done ? 0 : 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
    }
    wl_display_disconnect(display);
    return l.done ? 0 : 1;
}
