#include "file_dialog_settings.h"

#include <QDir>
#include <QFileInfo>

namespace tessary::widgets {

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString& variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant)) patterns << variant;
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString StartFolder(const QString& initialDir) {
    if (initialDir.isEmpty()) return QDir::currentPath();
    const QFileInfo named(QDir::current(), QString(initialDir).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString path = QDir::cleanPath(named.absoluteFilePath());
    return named.isDir() ? path : QFileInfo(path).absolutePath();
}

}  // namespace tessary::widgets
