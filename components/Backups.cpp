#include "Backups.h"

#include "IniFile.h"
#include "ParameterPoints.h"
#include "SafeFile.h"
#include "Settings.h"
#include "SmIO.h"
#include "Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString CopyTitle = QStringLiteral("Säkerhetskopia av styrsystemets värden, gjord av Torvix före en skrivning");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// What the comment lines of a copy say, by their labels.
QString commentValue(const QStringList &lines, const QString &label)
{
    const QString start = QStringLiteral("; %1: ").arg(label);
    for (const QString &line : lines)
        if (line.startsWith(start))
            return line.mid(start.size()).trimmed();
    return QString();
}

// A field of a journal line: a tab or a line break would break the line.
QString field(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

QString BackupFolder()
{
    return TSettings::DataFolder() + QStringLiteral("/säkerhetskopior");
}

QString ChangeJournalPath()
{
    return TSettings::DataFolder() + QStringLiteral("/ändringar.tsv");
}

bool SaveBackup(const QList<TParameterValue> &values, const QString &port, const QString &version,
                const QString &site, TBackup &saved, QString &error)
{
    const QDir folder(BackupFolder());
    if (!folder.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("mappen %1 kan inte skapas").arg(QDir::toNativeSeparators(folder.path()));
        return false;
    }
    saved.When = QDateTime::currentDateTime();
    saved.Port = port;
    saved.Version = version;
    saved.Site = site;
    // The name holds the time; two copies within one second get a number.
    const QString stem = QStringLiteral("kopia-") + saved.When.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = stem + QStringLiteral(".Txt");
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("%1-%2.Txt").arg(stem).arg(n);
    saved.Path = folder.filePath(name);

    QStringList comments = SavedFileComments(port, version);
    comments.first() = CopyTitle;
    comments[1] = QStringLiteral("Datum: ") + saved.When.toString(TimeFormat);
    if (!site.isEmpty())
        comments.append(QStringLiteral("Anläggning: ") + site);
    return WriteFileSafely(saved.Path, FormatParameterFile(comments, values), error);
}

bool ReadBackupInfo(const QString &path, TBackup *info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The comments stand first; a few kilobytes hold them.
    const QStringList lines = TIniFile::DecodeText(file.read(4096)).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.isEmpty() || lines.first() != QStringLiteral("; ") + CopyTitle)
        return false;
    if (info) {
        info->Path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        info->When = QDateTime::fromString(commentValue(lines, QStringLiteral("Datum")), TimeFormat);
        info->Port = commentValue(lines, QStringLiteral("Serieport"));
        info->Version = commentValue(lines, QStringLiteral("Styrsystemets version"));
        info->Site = commentValue(lines, QStringLiteral("Anläggning"));
    }
    return true;
}

QList<TBackup> ListBackups()
{
    QList<TBackup> backups;
    const QDir folder(BackupFolder());
    for (const QFileInfo &entry : folder.entryInfoList({QStringLiteral("*.Txt")}, QDir::Files)) {
        TBackup backup;
        if (ReadBackupInfo(entry.filePath(), &backup))
            backups.append(backup);
    }
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) {
        return a.When != b.When ? a.When > b.When : a.Path > b.Path;
    });
    return backups;
}

QString ChangeJournalHeader()
{
    return QStringLiteral("Tid\tSerieport\tVersion\tNyckel\tFöre\tEfter\tKälla");
}

QString ChangeLine(const TChange &change)
{
    return QStringList{change.When.toString(TimeFormat), field(change.Port), field(change.Version), field(change.Key),
                       field(change.Before), field(change.After), field(change.Source)}
        .join(u'\t');
}

QList<TChange> ConfirmedChanges(const TPassReport &report, const QString &port, const QString &version)
{
    QList<TChange> changes;
    const QDateTime now = QDateTime::currentDateTime();
    for (const TWriteOutcome &write : report.Writes) {
        if (write.State != TWriteState::Taken)
            continue;
        const TParameterKey *key = ParameterKeyOf(write.Point->Title);
        const auto shown = [key](qint32 raw) { return key ? ShownValue(*key, raw) : QString::number(raw); };
        changes.append({now, port, version, PointKeyName(*write.Point),
                        write.BeforeKnown ? shown(write.Before) : QStringLiteral("okänt"), shown(write.Held),
                        write.Source});
    }
    return changes;
}

bool AppendChanges(const QList<TChange> &changes, QString &error)
{
    if (changes.isEmpty())
        return true;
    const QString path = ChangeJournalPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("mappen %1 kan inte skapas").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    // The window and torvix-cli may write at once: one at a time, and the
    // whole file replaced only once written.
    QLockFile lock(path + QStringLiteral(".lås"));
    if (!lock.tryLock(5000)) {
        error = QStringLiteral("ändringsloggen används av ett annat program");
        return false;
    }
    QByteArray bytes;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            error = old.errorString();
            return false;
        }
        bytes = old.readAll();
        old.close();
    }
    if (bytes.isEmpty())
        bytes = ChangeJournalHeader().toUtf8() + '\n';
    else if (!bytes.endsWith('\n'))
        bytes += '\n';
    for (const TChange &change : changes)
        bytes += ChangeLine(change).toUtf8() + '\n';
    return WriteFileSafely(path, bytes, error);
}

QList<TChange> ReadChanges()
{
    QList<TChange> changes;
    QFile file(ChangeJournalPath());
    if (!file.open(QIODevice::ReadOnly))
        return changes;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 7)
            continue;
        const QDateTime when = QDateTime::fromString(fields.at(0), TimeFormat);
        if (!when.isValid())
            continue; // the header, or a line from elsewhere
        changes.append({when, fields.at(1), fields.at(2), fields.at(3), fields.at(4), fields.at(5), fields.at(6)});
    }
    return changes;
}

QList<TChange> ChangesOfVisit(const QDate &day, const QString &port, const QString &version)
{
    QList<TChange> visit;
    for (const TChange &change : ReadChanges()) {
        if (change.When.date() != day || change.Port != port)
            continue;
        if (!version.isEmpty() && !change.Version.isEmpty() && change.Version != version)
            continue;
        visit.append(change);
    }
    return visit;
}
