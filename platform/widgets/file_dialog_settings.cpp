/*
 * Turns a form's dialog settings into what Qt takes: a filter string into name filters, and a
 * starting folder in the form's spelling into one path.
 */
#include "file_dialog_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessary::widgets {

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in pairs, so a description with no pattern after it is dropped, and an empty filter
    // gives no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // *.rla gives "*.rla *.RLA", while *.* is the same in both cases and is listed once.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString& variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant)) patterns << variant;
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QString StartFolder(const QString& initialDir) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString fallback = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    if (initialDir.isEmpty()) return fallback;
    const QString name = QString(initialDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(name)) {
        // Only an existing folder counts here: a relative name of a file gives the fallback, not
        // the file's folder.
        const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), name);
        return beside.isDir() ? QDir::cleanPath(beside.absoluteFilePath()) : fallback;
    }
    const QFileInfo named(name);
    return named.isDir() ? QDir::cleanPath(name) : named.absolutePath();
}

}  // namespace tessary::widgets
