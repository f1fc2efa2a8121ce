/*
 * Two independent text scans: one walks the entry line by line for a key of the main group, the
 * other strips field codes from a command and splits it at whitespace.
 */
#include "desktop_entry.h"

#include <QRegularExpression>

namespace desktoptest {

QString entryValue(const QByteArray& entry, const QString& key) {
    // The = belongs to the prefix, so Name cannot match a Name[ja] line.
    const QString prefix = key + u'=';
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(entry).split(u'\n')) {
        if (line.startsWith(u'['))
            inMainGroup = line.trimmed() == u"[Desktop Entry]";
        else if (inMainGroup && line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

QStringList execCommand(const QString& exec, QString& why) {
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // The inner ++i consumes the character after a %, so "%%f" gives "%f" and a lone % at the
        // end vanishes.
        if (exec[i] != u'%')
            line += exec[i];
        else if (++i < exec.size() && exec[i] == u'%')
            line += u'%';
    }
    if (line.contains(QRegularExpression(QStringLiteral(R"(["'\\])")))) {
        why = QStringLiteral("quoting in the Exec line: ") + exec;
        return {};
    }
    const QStringList command =
        line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (command.isEmpty())
        why = QStringLiteral("no command in the Exec line '%1'").arg(exec);
    return command;
}

}  // namespace desktoptest
