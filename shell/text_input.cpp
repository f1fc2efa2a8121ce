#include "text_input.h"

#include <QByteArray>
#include <QtGlobal>

namespace shell {

namespace {

constexpr char ProtocolVariable[] = "QT_WAYLAND_TEXT_INPUT_PROTOCOL";
// A list of protocol names: one no compositor offers leaves Qt with none to bind.
constexpr char NoProtocol[] = "none";

}  // namespace

void doWithoutTextInput() {
    if (!qEnvironmentVariableIsSet(ProtocolVariable))
        qputenv(ProtocolVariable, NoProtocol);
}

}  // namespace shell
