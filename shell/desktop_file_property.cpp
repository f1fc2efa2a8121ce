#include "desktop_file_property.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#if PARUMONA_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace shell {

#if PARUMONA_HAS_XCB
namespace {

constexpr uint8_t ByteItems = 8;  // the property's format: a string of 8-bit items

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

void setDesktopFileProperty(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    if (!x11 || id.isEmpty())
        return;  // not on X11
    xcb_connection_t* connection = x11->connection();
    if (!connection || xcb_connection_has_error(connection))
        return;  // an X11 interface without a server (Qt's offscreen platform has one)
    const auto native = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t property = atom(connection, "_KDE_NET_WM_DESKTOP_FILE");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    // A Qt that sets the property itself knows best what it should say. Asked for none of its
    // value, the server still says whether the property is there.
    const ReplyPtr<xcb_get_property_reply_t> present(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, native, property, XCB_ATOM_ANY, 0, 0),
        nullptr));
    if (present && present->type != XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, property, utf8, ByteItems,
                        static_cast<uint32_t>(id.size()), id.constData());
    xcb_flush(connection);
}

#else

void setDesktopFileProperty(QWidget&) {}  // built without xcb: Qt's own properties only

#endif

}  // namespace shell
