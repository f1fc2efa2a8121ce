/*
 * Asks an X server about windows, properties and pixels, and sends it events and fake input, over
 * one xcb connection. open() must succeed first: the other methods use the connection, root and
 * screen it sets without checking them. Queries wait for the server's reply and turn a failed one
 * into an empty value, zero or false. Requests that have no reply are followed by sync(), so they
 * have taken effect on the server when the method returns.
 */
#include "x11_connection.h"

#include <X11/Xlib.h>  // XStringToKeysym alone: xcb has no table of keysym names
#include <xcb/xtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace desktoptest {

namespace {

// The server counts the length in 4-byte units, so this asks for up to 4 MiB and gets whatever the
// property holds.
constexpr uint32_t AnyLength = 1u << 20;  // 32-bit units: more than any property read here
constexpr uint8_t LeftButton = 1;
constexpr uint32_t EveryPlane = ~0u;
constexpr int TrueColourDepth = 24, TrueColourDepthWithAlpha = 32;
// A press held, and the pause before the next: long enough for a desktop to take it as a hand's.
constexpr std::chrono::milliseconds ButtonHold{60};

// Owns a reply that xcb allocated with malloc. A failed request leaves it null, which free()
// accepts. Do not copy one: both copies would free the same reply.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};
template <typename Reply>
Freed<Reply> freed(Reply* reply) {
    return {reply};
}

}  // namespace

X11Connection::~X11Connection() {
    // Null only when open() was never called: a failed connection also has to be released.
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11Connection::open(const QString& display, QString& why) {
    int screenNumber = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect returns an object even on failure, so a null test would not do.
    if (xcb_connection_has_error(connection_)) {
        why = QStringLiteral("cannot connect to the X server %1").arg(display);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    // Points into the setup data that the connection owns, so it is valid only until the
    // disconnect.
    screen_ = it.data;
    root_ = screen_->root;
    return true;
}

QSize X11Connection::screenSize() const {
    return {screen_->width_in_pixels, screen_->height_in_pixels};
}

xcb_atom_t X11Connection::atom(const char* name) {
    // The 0 lets the server create a name it does not know, so asking for an unused property finds
    // nothing rather than failing.
    auto reply = freed(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

QString X11Connection::atomName(xcb_atom_t atom) {
    auto reply =
        freed(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.reply),
                               xcb_get_atom_name_name_length(reply.reply));
}

std::vector<uint32_t> X11Connection::cardinals(xcb_window_t window, const char* property) {
    auto reply =
        freed(xcb_get_property_reply(connection_,
                                     xcb_get_property(connection_, 0, window, atom(property),
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, AnyLength),
                                     nullptr));
    // A property that does not exist comes back with format 0, so this covers it as well as one of
    // another width.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
    // The length is in bytes: three values give 12, and 12 / 4 = 3.
    return {values, values + xcb_get_property_value_length(reply.reply) / 4};
}

QByteArray X11Connection::bytes(xcb_window_t window, const char* property) {
    auto reply =
        freed(xcb_get_property_reply(connection_,
                                     xcb_get_property(connection_, 0, window, atom(property),
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, AnyLength),
                                     nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.reply)),
            xcb_get_property_value_length(reply.reply)};
}

QStringList X11Connection::atomNames(xcb_window_t window, const char* property) {
    QStringList names;
    // An atom whose name cannot be read adds an empty string, so the list keeps the property's
    // length and order.
    for (uint32_t value : cardinals(window, property))
        names << atomName(value);
    return names;
}

std::vector<xcb_window_t> X11Connection::children(xcb_window_t window) {
    auto reply =
        freed(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* list = xcb_query_tree_children(reply.reply);
    return {list, list + xcb_query_tree_children_length(reply.reply)};
}

// The root's parent is also XCB_WINDOW_NONE, so that result does not tell the root from a failed
// query.
xcb_window_t X11Connection::parent(xcb_window_t window) {
    auto reply =
        freed(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    return reply ? reply->parent : xcb_window_t{XCB_WINDOW_NONE};
}

bool X11Connection::viewable(xcb_window_t window) {
    auto reply = freed(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable means that the ancestors are mapped too: a mapped window in a hidden frame does not
    // count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Searches the whole tree, because a window manager may put a top-level inside a frame of its own.
// Children are listed bottom to top and taken from the back, so the topmost siblings are found
// first. A window that vanishes meanwhile just yields empty replies.
std::vector<xcb_window_t> X11Connection::windowsOf(pid_t pid) {
    std::vector<xcb_window_t> found, pending{root_};
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        const std::vector<uint32_t> owner = cardinals(window, "_NET_WM_PID");
        // A window of the process that is not viewable is not reported, but its children are still
        // searched.
        if (!owner.empty() && owner[0] == static_cast<uint32_t>(pid) && viewable(window)) {
            found.push_back(window);
            continue;  // a top-level's own children are its own business
        }
        for (xcb_window_t child : children(window))
            pending.push_back(child);
    }
    return found;
}

QRect X11Connection::geometryOnScreen(xcb_window_t window) {
    auto geometry =
        freed(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The geometry's own x and y are relative to the parent, so the window's origin is translated
    // instead: at (1, 20) in a borderless frame at (275, 151) it gives (276, 171).
    auto place = freed(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !place)
        return {};
    return {place->dst_x, place->dst_y, geometry->width, geometry->height};
}

// The server may also answer with 0 for no focus or 1 for the pointer's root, neither of them a
// real window.
xcb_window_t X11Connection::focus() {
    auto reply =
        freed(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

QImage X11Connection::image(xcb_window_t window) {
    auto geometry =
        freed(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return {};
    auto reply =
        freed(xcb_get_image_reply(connection_,
                                  xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                                0, geometry->width, geometry->height, EveryPlane),
                                  nullptr));
    if (!reply || (reply->depth != TrueColourDepth && reply->depth != TrueColourDepthWithAlpha))
        return {};
    const int width = geometry->width, height = geometry->height;
    // Keeps the loop below inside the reply: 360 by 360 needs 518400 bytes, and pixels packed
    // tighter fall short.
    if (xcb_get_image_data_length(reply.reply) < width * height * 4)
        return {};
    // Little-endian true colour at 32 bits a pixel: as QImage's RGB32 once the top byte is set.
    QImage picture(width, height, QImage::Format_RGB32);
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply.reply));
    // At 32 bits a pixel the rows carry no padding, so row y starts at y * width. A pixel
    // 0x00336699 becomes 0xff336699.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | pixels[y * width + x];
    }
    return picture;
}

void X11Connection::send(xcb_window_t window, const char* type, std::vector<uint32_t> data,
                         xcb_window_t destination, uint32_t mask) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    // A format 32 message carries exactly five values: {a, b} becomes a, b, 0, 0, 0, and a sixth
    // would be dropped.
    data.resize(5);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection_, 0, destination, mask, reinterpret_cast<const char*>(&event));
    sync();
}

void X11Connection::sendToWindow(xcb_window_t window, const char* type,
                                 std::vector<uint32_t> data) {
    // With an empty mask the server delivers the event to the client that created the window,
    // whatever events it selected.
    send(window, type, std::move(data), window, XCB_EVENT_MASK_NO_EVENT);
}

void X11Connection::sendToManager(xcb_window_t window, const char* type,
                                  std::vector<uint32_t> data) {
    // Requests for the manager go to the root window, as the window-manager hints say.
    send(window, type, std::move(data), root_,
         XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

void X11Connection::selectKeyPresses(xcb_window_t window, bool on) {
    // The mask belongs to this connection alone, so the window's own client keeps its events.
    const uint32_t mask = on ? XCB_EVENT_MASK_KEY_PRESS : 0;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    sync();
}

int X11Connection::keyPressesSince() {
    int presses = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The high bit marks an event sent by a client, so 0x82 counts as 2, a KeyPress. Other
        // events and queued errors are dropped.
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
            ++presses;
        std::free(event);
    }
    return presses;
}

void X11Connection::setFocus(xcb_window_t window) {
    // Should the window later become unviewable, the focus reverts to the pointer's root.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

bool X11Connection::keycodeOf(const QString& keysym, xcb_keycode_t& code) {
    const KeySym wanted = XStringToKeysym(keysym.toLatin1().constData());
    if (wanted == NoSymbol)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    auto reply = freed(xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)),
        nullptr));
    if (!reply)
        return false;
    // Each keycode has a row of perCode keysyms. With first 8 and 7 a row, keycode 19 is i = 11
    // and its unshifted keysym is syms[77].
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.reply);
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
        if (syms[i * perCode] == wanted) {  // unshifted only: no modifier goes with the key
            code = static_cast<xcb_keycode_t>(first + i);
            return true;
        }
    return false;
}

// The key stays down for the server until keyUp() releases the same code.
void X11Connection::keyDown(xcb_keycode_t code) {
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11Connection::keyUp(xcb_keycode_t code) {
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11Connection::click(QPoint at, int count) {
    // Detail 0 makes the position absolute. The pointer must arrive first, as a button press goes
    // to whatever lies under it.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
    sync();
    for (int i = 0; i < count; ++i) {
        // Waiting before the press as well spaces two presses 120 ms apart, and a count of 2 takes
        // about 240 ms.
        std::this_thread::sleep_for(ButtonHold);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, LeftButton, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        sync();
        std::this_thread::sleep_for(ButtonHold);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, LeftButton, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        sync();
    }
}

void X11Connection::sync() {
    // The server handles a connection's requests in order, so this reply means that the earlier
    // ones are done. It does not show that other clients have reacted.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace desktoptest
