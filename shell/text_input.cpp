/*
 * Sets Qt's process-wide filter rules, replacing those of an earlier setFilterRules call.
 */
#include "text_input.h"

#include <QLoggingCategory>
#include <QString>

namespace shell {

void silenceTextInputWarnings() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.wayland.textinput.warning=false"));
}

}  // namespace shell
