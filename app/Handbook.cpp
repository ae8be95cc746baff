/*
 * Looks for the handbook in a fixed list of places and opens it as a local file URL in the
 * desktop's browser. HandbookPath takes the first candidate that is a regular file. When none
 * exists, OpenHandbook names the first candidate, the one beside the program, as where the
 * handbook belongs.
 */
#include "Handbook.h"

#include "Application.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QStringList HandbookCandidates()
{
    const QDir program(QCoreApplication::applicationDirPath());
    QStringList candidates{program.filePath(QStringLiteral("Handbok/index.html")),
                           QDir::cleanPath(program.filePath(QStringLiteral("../share/doc/torvix/handbok/index.html")))};
#ifdef TORVIX_SOURCE_HANDBOOK
    // This candidate is added only in builds that define the macro.
    candidates << QStringLiteral(TORVIX_SOURCE_HANDBOOK);
#endif
    return candidates;
}

QString HandbookPath()
{
    for (const QString &candidate : HandbookCandidates())
        if (QFileInfo(candidate).isFile())
            return candidate;
    return QString();
}

void OpenHandbook()
{
    const QString path = HandbookPath();
    if (path.isEmpty()) {
        ShowMessage(QStringLiteral("Handboken finns inte på den här datorn. Den hör till installationen och ska "
                                   "ligga här:\n%1\n\nInstallera Torvix igen för att få den.")
                        .arg(QDir::toNativeSeparators(HandbookCandidates().constFirst())));
        return;
    }
    // openUrl returns false when nothing on the desktop could open the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessage(QStringLiteral("Handboken kunde inte öppnas i webbläsaren. Öppna filen själv:\n%1")
                        .arg(QDir::toNativeSeparators(path)));
}
