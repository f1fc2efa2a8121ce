// The menu entry as a desktop reads it: a key of its [Desktop Entry] group, and the command its
// Exec line runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desktoptest {

// The value of key in the [Desktop Entry] group of the entry's text; empty where it has none.
// Localised keys (Name[ja]) are keys of their own.
QString entryValue(const QByteArray& entry, const QString& key);

// The command of an Exec value, as a desktop runs it when it opens no file: every field code
// ("%U", "%f") goes and "%%" becomes "%", then the line is split at its spaces. Empty, with the
// reason in why, where no command is left or the line quotes (its quoting rules are not read
// here, and the game's entry has none).
QStringList execCommand(const QString& exec, QString& why);

}  // namespace desktoptest
