/*
 * Saves a controller's values as a parameter file in a backup folder under the data folder, and
 * reads such files back by their labelled comment lines. SaveBackup writes the whole file under a
 * hidden temporary name, then publishes it under the first free name of its second, so a listed
 * copy is never half written. ReadBackupInfo takes a file as a copy only when its first line is
 * the copy title, and ListBackups builds on it, skipping links and sorting newest first. The
 * labels read back must match those the saved comments carry.
 */
#include "Backups.h"

#include "IniFile.h"
#include "ParameterPoints.h"
#include "SafeFile.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

const QString CopyTitle = QStringLiteral("Säkerhetskopia av styrsystemets värden, gjord av Torvix före en skrivning");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// What a copy being written is called until it is whole.
const QString MakingPrefix = QStringLiteral(".kopia-");

// What the comment lines of a copy say, by their labels.
QString commentValue(const QStringList &lines, const QString &label)
{
    // Only the first line that starts with "; label: " counts; with no such line the result is
    // empty.
    const QString start = QStringLiteral("; %1: ").arg(label);
    for (const QString &line : lines)
        if (line.startsWith(start))
            return line.mid(start.size()).trimmed();
    return QString();
}

// "kopia-2026-12-15-101500-3.Txt" is the third copy of its second.
int sequenceOf(const QString &path)
{
    // Anchored at the end: six time digits, then "-n", then ".Txt". A name with nothing between
    // the time and ".Txt" does not match and gives 1, which is how SaveBackup names the first copy
    // of a second.
    static const QRegularExpression numbered(QStringLiteral("-\\d{6}-(\\d+)\\.Txt$"));
    const QRegularExpressionMatch match = numbered.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : 1;
}

} // namespace

QString BackupFolder()
{
    return TSettings::DataFolder() + QStringLiteral("/säkerhetskopior");
}

QString RestoreSource(const QString &copyPath)
{
    return QStringLiteral("återställning (%1)").arg(QFileInfo(copyPath).fileName());
}

TSavedCopy SaveBackup(const QList<TParameterValue> &values, const QString &port, const QString &version,
                      const QString &site)
{
    TSavedCopy saved;
    const QString path = BackupFolder();
    // A link in place of the folder is refused outright rather than followed, before mkpath can
    // accept it.
    const QString notAFolder = QFileInfo(path).isSymLink() ? QStringLiteral("det är en länk") : QString();
    if (!notAFolder.isEmpty() || !QDir().mkpath(path)) {
        saved.Error = QStringLiteral("mappen %1 kan inte skapas%2")
                          .arg(QDir::toNativeSeparators(path),
                               notAFolder.isEmpty() ? QString() : QStringLiteral(": ") + notAFolder);
        return saved;
    }
    const QDir folder(path);
    // This runs before the new temporary file exists, so the file about to be written is never
    // among the ones handed over.
    RemoveLeftovers(path, MakingPrefix);
    TBackup &copy = saved.Copy;
    copy.When = QDateTime::currentDateTime();
    // Each text is flattened to one line, so it stays on its own comment line and compares equal
    // to what ReadBackupInfo reads back.
    copy.Port = StoredText(port);
    copy.Version = StoredText(version);
    copy.Site = StoredText(site);

    QStringList comments = SavedFileComments(copy.Port, copy.Version);
    // The first two lines are overwritten: the title is what ReadBackupInfo tests for, and the
    // date is written in the TimeFormat it parses. SavedFileComments must therefore give at least
    // two lines.
    comments.first() = CopyTitle;
    comments[1] = QStringLiteral("Datum: ") + copy.When.toString(TimeFormat);
    if (!copy.Site.isEmpty())
        comments.append(QStringLiteral("Anläggning: ") + copy.Site);
    // Written whole under a name of its own, then given the first free name
    // of its second: a copy's name never shows a half-written file, and no
    // other program's copy can take it or be replaced by it.
    const QString making =
        folder.filePath(MakingPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp"));
    // WriteFileSafely fills saved.Error itself; the temporary file is removed so it does not
    // linger.
    if (!WriteFileSafely(making, FormatParameterFile(comments, values), saved.Error)) {
        QFile::remove(making);
        return saved;
    }
    const QString stem = QStringLiteral("kopia-") + copy.When.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // n = 1 gives "stem.Txt", n = 2 gives "stem-2.Txt", and so on. The loop ends only by
    // publishing the file or by a failure that is neither a taken name nor a non-file in the way.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".Txt") : QStringLiteral("%1-%2.Txt").arg(stem).arg(n);
        const QString notAFile = NotARegularFile(folder.filePath(name));
        bool taken = false;
        QString why;
        if (notAFile.isEmpty() && PublishNewFile(making, folder.filePath(name), taken, why)) {
            copy.Path = folder.filePath(name);
            copy.Sequence = n;
            return saved;
        }
        // A taken name, or an entry that is not a regular file, moves on to the next n; any other
        // failure gives up with PublishNewFile's reason.
        if (!taken && notAFile.isEmpty()) {
            QFile::remove(making);
            saved.Error = why;
            return saved;
        }
    }
}

std::optional<TBackup> ReadBackupInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The comments stand first; a few kilobytes hold them.
    const QStringList lines = TIniFile::DecodeText(file.read(4096)).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.isEmpty() || lines.first() != QStringLiteral("; ") + CopyTitle)
        return std::nullopt;
    TBackup info;
    info.Path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // When stays invalid if the date line is missing or malformed; the file is still listed.
    info.When = QDateTime::fromString(commentValue(lines, QStringLiteral("Datum")), TimeFormat);
    info.Port = commentValue(lines, QStringLiteral("Serieport"));
    info.Version = commentValue(lines, QStringLiteral("Styrsystemets version"));
    info.Site = commentValue(lines, QStringLiteral("Anläggning"));
    // The sequence comes from the file name, not from the comments.
    info.Sequence = sequenceOf(path);
    return info;
}

QList<TBackup> ListBackups()
{
    QList<TBackup> backups;
    const QDir folder(BackupFolder());
    // Only "*.Txt" entries are read, so temporary ".tmp" files being written are never listed.
    for (const QFileInfo &entry : folder.entryInfoList({QStringLiteral("*.Txt")}, QDir::Files)) {
        if (entry.isSymLink())
            continue;
        if (const std::optional<TBackup> backup = ReadBackupInfo(entry.filePath()))
            backups.append(*backup);
    }
    // Newest time first, then higher sequence, then path descending, so copies made within one
    // second keep a fixed order.
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) {
        if (a.When != b.When)
            return a.When > b.When;
        return a.Sequence != b.Sequence ? a.Sequence > b.Sequence : a.Path > b.Path;
    });
    return backups;
}
