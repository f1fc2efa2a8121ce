// On X11 the window names the application's desktop entry in _KDE_NET_WM_DESKTOP_FILE, as a
// UTF-8 string, unless the window carries the property already (Debian 13's Qt sets it itself);
// without a desktop file name it sets none. Run on the xcb platform against an X server of the
// test's own (on_xvfb.sh), and read back from that server.
#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "desktop_file_property.h"

namespace {

constexpr char Property[] = "_KDE_NET_WM_DESKTOP_FILE";
constexpr uint8_t ByteItems = 8;
constexpr uint32_t LongestValue = 256;  // in 32-bit units, more than any entry's name

struct Value {
    std::string type;  // the property's type's name, empty when there is no property
    std::string text;
};

class DesktopFileProperty : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }

    void SetUp() override {
        if (!application)
            GTEST_SKIP() << "no DISPLAY: on_xvfb.sh runs this program with an X server";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        ASSERT_NE(connection, nullptr);
    }

    xcb_atom_t atom(const char* name) const {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::string atomName(xcb_atom_t atom) const {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr),
            &std::free);
        return reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                   static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())))
                     : std::string();
    }

    Value read(const QWidget& window) const {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                 atom(Property), XCB_ATOM_ANY, 0, LongestValue),
                nullptr),
            &std::free);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        return {atomName(reply->type),
                std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            static_cast<size_t>(xcb_get_property_value_length(reply.get())))};
    }

    void clear(const QWidget& window) const {
        xcb_delete_property(connection, static_cast<xcb_window_t>(window.winId()), atom(Property));
    }

    void write(const QWidget& window, const std::string& text) const {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window.winId()), atom(Property),
                            atom("UTF8_STRING"), ByteItems, static_cast<uint32_t>(text.size()),
                            text.data());
    }

    static inline int argc = 1;
    static inline char programName[] = "desktop_file_property_test";
    static inline char* argv[] = {programName, nullptr};
    static inline QApplication* application = nullptr;
    xcb_connection_t* connection = nullptr;
};

struct PropertyRow {
    const char* what;
    const char* desktopFileName;
    const char* present;  // what the window carries before, or null for nothing at all
    Value expected;
};

const PropertyRow Rows[] = {
    {"the entry named", "net.parumona.Parumona", nullptr, {"UTF8_STRING", "net.parumona.Parumona"}},
    {"a property already there kept",
     "net.parumona.Parumona",
     "set.by.Qt",
     {"UTF8_STRING", "set.by.Qt"}},
    {"no desktop file name, no property", "", nullptr, {}},
};

TEST_F(DesktopFileProperty, NamesTheEntryOnlyWhereNothingElseDid) {
    for (const PropertyRow& row : Rows) {
        SCOPED_TRACE(row.what);
        QGuiApplication::setDesktopFileName(QString::fromUtf8(row.desktopFileName));
        QWidget window;
        (void)window.winId();  // the native window, as before the first show
        // A Qt that sets the property itself has done so by now; what it wrote is cleared, so
        // that what is judged is the function's own doing.
        if (row.present)
            write(window, row.present);
        else
            clear(window);

        shell::setDesktopFileProperty(window);

        const Value value = read(window);
        EXPECT_EQ(value.type, row.expected.type);
        EXPECT_EQ(value.text, row.expected.text);
    }
}

}  // namespace
