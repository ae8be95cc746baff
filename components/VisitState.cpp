#include "VisitState.h"

#include "Journal.h"
#include "ParameterPoints.h"
#include "SafeFile.h"
#include "Settings.h"
#include "SmIOList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString VisitGroup = QStringLiteral("Besok");

QString valuesText(const QHash<QString, qint32> &values)
{
    QStringList pairs;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        if (values.contains(name))
            pairs << QStringLiteral("%1=%2").arg(name).arg(values.value(name));
    }
    return pairs.join(u';');
}

QHash<QString, qint32> valuesOf(const QString &text)
{
    QHash<QString, qint32> values;
    for (const QString &pair : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        bool ok = false;
        const qint32 value = pair.mid(equals + 1).toInt(&ok);
        if (equals > 0 && ok)
            values.insert(pair.left(equals), value);
    }
    return values;
}

} // namespace

// ---- TControllerState

bool TControllerState::SameController(const TControllerState &other, const QSet<QString> &ignored) const
{
    if (Version != other.Version)
        return false;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        if (ignored.contains(it.key()))
            continue;
        const auto theirs = other.Values.constFind(it.key());
        if (theirs != other.Values.cend() && *theirs != it.value())
            return false;
    }
    return true;
}

TControllerState TControllerState::Of(TSmIOList &list)
{
    TControllerState state;
    state.Version = StoredText(ControllerVersion(list));
    for (const TParameterKey &key : ParameterKeys()) {
        const TSmIO *point = list.Find(key.PointTitle.toString());
        if (point && point->ControllerKnown)
            state.Values.insert(key.Key.toString(), point->ControllerValue);
    }
    return state;
}

// ---- TVisitState

QString TVisitState::Path()
{
    return TSettings::DataFolder() + QStringLiteral("/besök.ini");
}

TVisitState TVisitState::Load()
{
    TVisitState state;
    if (!NotARegularFile(Path()).isEmpty() || !QFileInfo::exists(Path()))
        return state;
    QSettings kept(Path(), QSettings::IniFormat);
    kept.beginGroup(VisitGroup);
    state.Start = QDateTime::fromString(kept.value(QStringLiteral("Start")).toString(), Qt::ISODate);
    state.Last = QDateTime::fromString(kept.value(QStringLiteral("Senast")).toString(), Qt::ISODate);
    state.Site = kept.value(QStringLiteral("Anlaggning")).toString();
    state.Port = kept.value(QStringLiteral("Serieport")).toString();
    state.JournalStart = kept.value(QStringLiteral("Logg")).toLongLong();
    state.Controller.Version = kept.value(QStringLiteral("Version")).toString();
    state.Controller.Values = valuesOf(kept.value(QStringLiteral("Varden")).toString());
    if (!state.Last.isValid() || kept.status() != QSettings::NoError)
        state.Start = QDateTime();
    return state;
}

TOutcome TVisitState::Save() const
{
    const QString path = Path();
    const QString folder = QFileInfo(path).absolutePath();
    const QString notAFile = NotARegularFile(path);
    if (!notAFile.isEmpty() || !QDir().mkpath(folder))
        return TOutcome::Failed(QStringLiteral("%1\n%2").arg(
            QDir::toNativeSeparators(path), notAFile.isEmpty() ? QStringLiteral("mappen kan inte skapas") : notAFile));
    RemoveLeftovers(folder, QFileInfo(path).fileName() + u'.');
    QSettings kept(path, QSettings::IniFormat);
    kept.beginGroup(VisitGroup);
    kept.setValue(QStringLiteral("Start"), Start.toString(Qt::ISODate));
    kept.setValue(QStringLiteral("Senast"), Last.toString(Qt::ISODate));
    kept.setValue(QStringLiteral("Anlaggning"), Site);
    kept.setValue(QStringLiteral("Serieport"), Port);
    kept.setValue(QStringLiteral("Logg"), QString::number(JournalStart));
    kept.setValue(QStringLiteral("Version"), Controller.Version);
    kept.setValue(QStringLiteral("Varden"), valuesText(Controller.Values));
    kept.endGroup();
    kept.sync();
    if (kept.status() == QSettings::NoError)
        return {};
    return TOutcome::Failed(QStringLiteral("%1\nfilen kan inte skrivas").arg(QDir::toNativeSeparators(path)));
}

bool TVisitState::SameApartFromLast(const TVisitState &other) const
{
    return Start == other.Start && Site == other.Site && Port == other.Port && JournalStart == other.JournalStart
           && Controller == other.Controller;
}
