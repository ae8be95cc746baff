#include "ParameterFile.h"

#include "IniFile.h"
#include "KeySuggestion.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

TParameterFileResult refused(TParameterFileResult result, TFileRefusal why)
{
    result.Refusal = why;
    result.Values.clear();
    return result;
}

} // namespace

QByteArray FormatParameterFile(const QStringList &comments, const QList<TParameterValue> &values)
{
    QStringList lines;
    for (QString comment : comments) {
        // A line break from outside (a controller's version text, say) would
        // start a line of its own, even a section with values in it.
        for (QChar &c : comment)
            if (c.category() == QChar::Other_Control)
                c = u' ';
        lines.append(QStringLiteral("; ") + comment);
    }
    lines.append(QStringLiteral("[%1]").arg(ParameterSection));
    for (const TParameterKey &key : ParameterKeys()) {
        for (const TParameterValue &value : values) {
            if (value.Key != key.Key)
                continue;
            lines.append(QStringLiteral("%1=%2").arg(value.Key, ParameterText(key, value.Value)));
            break;
        }
    }
    return ToWin1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TParameterFileResult ReadParameterFile(const QString &path)
{
    TParameterFileResult result;
    const QFileInfo info(path);
    result.Path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists())
        return refused(result, TFileRefusal::Missing);
    // Checked before opening: opening a FIFO would wait for a writer, and a
    // device may never end.
    if (!info.isFile())
        return refused(result, TFileRefusal::NotRegular);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(result, TFileRefusal::Unreadable);
    const QByteArray contents = file.read(MaxParameterFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(result, TFileRefusal::Unreadable);
    if (contents.size() > MaxParameterFileBytes)
        return refused(result, TFileRefusal::TooLarge);
    return CheckParameterText(path, contents);
}

TParameterFileResult CheckParameterText(const QString &path, const QByteArray &contents)
{
    TParameterFileResult result;
    result.Path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (contents.size() > MaxParameterFileBytes)
        return refused(result, TFileRefusal::TooLarge);

    // Every line of the section, by key: a key may be given more than once.
    const TIniFile ini(path, contents);
    QHash<QString, QStringList> texts;
    QHash<QString, QString> unknown; // folded -> as first written
    QStringList unknownOrder;
    QSet<QString> known;
    for (const TParameterKey &key : ParameterKeys())
        known.insert(key.Key.toString().toCaseFolded());
    for (const TIniEntry &entry : ini.Entries(ParameterSection)) {
        const QString folded = entry.Key.toCaseFolded();
        if (known.contains(folded)) {
            texts[folded].append(entry.Value);
        } else if (!unknown.contains(folded)) {
            unknown.insert(folded, entry.Key);
            unknownOrder.append(folded);
        }
    }
    for (const QString &folded : unknownOrder) {
        const QString &key = unknown.value(folded);
        result.UnknownKeys.append({key, NearestParameterKey(key)});
    }

    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        const QStringList given = texts.value(name.toCaseFolded());
        if (given.isEmpty())
            continue;
        // The same value twice is harmless; "2,5" and "2.5" are the same value.
        QSet<qint32> raws;
        QSet<QString> bad;
        QStringList meanings; // one text per distinct value, in file order
        qint32 value = 0;
        for (const QString &text : given) {
            qint32 raw = 0;
            QString hint;
            if (ParameterValue(key, text, raw, &hint)) {
                if (!raws.contains(raw)) {
                    raws.insert(raw);
                    meanings.append(text);
                    value = raw;
                }
            } else if (!bad.contains(text)) {
                // The first is told; any others are among the differing values.
                if (bad.isEmpty())
                    result.Problems.append({name, text, ParameterRange(key), hint});
                bad.insert(text);
                meanings.append(text);
            }
        }
        if (meanings.size() > 1)
            result.Conflicts.append({name, meanings});
        else if (bad.isEmpty())
            result.Values.append({name, key.PointTitle.toString(), value, meanings.constFirst()});
    }
    if (!result.Problems.isEmpty())
        return refused(result, TFileRefusal::BadValues);
    if (!result.Conflicts.isEmpty())
        return refused(result, TFileRefusal::Conflicts);
    if (result.Values.isEmpty())
        return refused(result, TFileRefusal::NoParameters);
    return result;
}
