/*
 * Builds the service record's content as a flat list of items and turns it back into plain text
 * lines. OfVisit copies the names, port, time and journal changes into a record, gives the
 * normalised installer and site to the visit, and then calls Items once to fill Content. Paint,
 * WritePdf and Lines all work from that Content. Items shows each point's value as the controller
 * last confirmed it. It puts NotRead where a value is missing and a trailing asterisk where a
 * value comes from an earlier reading, and it collects the unread and unsent points for the
 * closing section. The helpers in the unnamed namespace put a value, an alarm mask change and a
 * journal change into the record's words.
 */
#include "ServiceRecord.h"

#include "ComPort.h"
#include "Conversions.h"
#include "PointTable.h"
#include "SmIOList.h"
#include "Visit.h"

namespace {

// The controller's own value: a change not sent yet is not how the burner is set.
QString shown(const TSmIO &point)
{
    // Uses ControllerValue, not a value edited but not yet sent.
    return ShownText(point.Type, point.Scale, point.ControllerValue());
}

QString pointValue(TSmIO *point, bool &stale)
{
    // There are three outcomes: no point or no known value gives NotRead; a pending update request
    // gives the value with " *" and sets stale; otherwise the plain value.
    if (!point || !point->ControllerKnown())
        return TServiceRecord::NotRead();
    // Read earlier in the visit, but the last reading did not get to it.
    if (point->UpdateRequest) {
        // stale is only ever set here, never cleared, so a single stale point is enough for the
        // footnote.
        stale = true;
        return shown(*point) + QStringLiteral(" *");
    }
    return shown(*point);
}

QString stops(bool on)
{
    return on ? QStringLiteral("stoppar") : QStringLiteral("stoppar inte");
}

// A change of the alarm mask in the words of the record's alarm rows: the
// alarms whose setting changed, each from one to the other.
QString alarmChange(const QString &before, const QString &after)
{
    bool beforeKnown = false;
    bool afterKnown = false;
    const int from = before.toInt(&beforeKnown);
    const int to = after.toInt(&afterKnown);
    // If the new mask is not an integer, both texts are shown as they are.
    if (!afterKnown)
        return QStringLiteral("%1 → %2").arg(before, after);
    QStringList alarms;
    // Walks the 8 mask bits. For example, 63 → 62 differs only in bit 0, so the list names only
    // the alarm at index 0, going from "stoppar" to "stoppar inte". With an unreadable old mask,
    // every alarm's new setting is listed after the raw old text.
    for (int bit = 0; bit < 8; ++bit) {
        const bool on = (to >> bit) & 1;
        const QString name = QString::fromUtf8(AlarmNames()[size_t(bit)]);
        if (!beforeKnown)
            alarms << QStringLiteral("%1 %2").arg(name, stops(on));
        else if (((from >> bit) & 1) != int(on))
            alarms << QStringLiteral("%1 %2 → %3").arg(name, stops(!on), stops(on));
    }
    const QString list = alarms.join(QStringLiteral(", "));
    return beforeKnown ? list : QStringLiteral("%1 → %2").arg(before, list);
}

// The unit a value is given in: the window's unit label without its
// explanation ("s (Startdos Skruv/rotor)" is in s).
QString unitOf(const TPointRow &row)
{
    const QString unit = QString::fromUtf8(row.Unit);
    // Keeps the text before the first '('. Without one, indexOf gives -1 and left(-1) returns the
    // whole string.
    return unit.left(unit.indexOf(u'(')).trimmed();
}

// A number with its unit; a word ("okänt") stands alone.
QString withUnit(const QString &value, const QString &unit)
{
    long double number = 0;
    // The unit is added only when the value parses as a number with either decimal separator.
    return unit.isEmpty() || !TryStrToFloatAnySeparator(value, number) ? value : value + u' ' + unit;
}

// What the user wrote for a value, as the record shows numbers, where it is
// another number than the one stored ("30" for a time stored as 29,95 s).
QString askedOtherwise(const TChange &change)
{
    long double asked = 0;
    long double stored = 0;
    // Returns empty when nothing was asked, when either text is not a number, or when both are the
    // same number. For example, asked 12,5 and stored 12,46 returns the asked number.
    if (change.Asked.isEmpty() || !TryStrToFloatAnySeparator(change.Asked, asked)
        || !TryStrToFloatAnySeparator(change.After, stored) || asked == stored)
        return {};
    return FloatToStr(asked);
}

// One change of the visit as the home owner reads it: the window's name
// and unit first, the file's key last for the installer.
QString changeLine(const TChange &change)
{
    const TPointRow *row = nullptr;
    // The loop does not stop at a match, so if a key appears twice, the last row is used.
    for (const TPointRow &each : PointTable())
        if (each.Key && change.Key == QLatin1String(each.Key))
            row = &each;
    // An unknown key stands as its own label with no unit, and is not repeated in brackets at the
    // end.
    const QString label = row ? QString::fromUtf8(row->Label) : change.Key;
    const QString unit = row ? unitOf(*row) : QString();
    QString what;
    // The alarm mask is described bit by bit through alarmChange, not as a number.
    if (row && QString::fromUtf8(row->Title) == LarmMaskTitle()) {
        what = change.Before == change.After ? QStringLiteral("ändrad och återställd till %1").arg(change.After)
                                             : alarmChange(change.Before, change.After);
    } else {
        const QString asked = askedOtherwise(change);
        // Changed and put back: said, not left out as if nothing happened.
        if (change.Before == change.After)
            what = asked.isEmpty() ? QStringLiteral("ändrad och återställd till %1").arg(withUnit(change.After, unit))
                                   : QStringLiteral("ändrad och återställd till %1 (%2 begärt)")
                                         .arg(withUnit(change.After, unit), withUnit(asked, unit));
        else if (!asked.isEmpty())
            what = QStringLiteral("%1 begärt, %2 lagrat, var %3")
                       .arg(withUnit(asked, unit), withUnit(change.After, unit), withUnit(change.Before, unit));
        else
            what = QStringLiteral("%1 → %2").arg(change.Before, withUnit(change.After, unit));
    }
    // The changed-and-restored note is not added, since the "ändrad och återställd" wording
    // already says it.
    if (!change.Note.isEmpty() && change.Note != ChangedAndRestoredNote())
        what += QStringLiteral(", ") + change.Note;
    // Only the time of day is shown, so changes on either side of midnight show as 23:59 and
    // 00:02.
    QString line = QStringLiteral("%1: %2, kl. %3").arg(label, what, change.When.toString(QStringLiteral("HH:mm")));
    if (label != change.Key)
        line += QStringLiteral(" (%1)").arg(change.Key);
    return line;
}

QString asLine(const TServiceRecord::Item &item)
{
    switch (item.kind) {
    case TServiceRecord::Item::Meta:
        return item.label + QStringLiteral(": ") + item.value;
    case TServiceRecord::Item::Row:
        // Joining with spaces and then trimming means an empty unit leaves no trailing blank.
        return (QStringList{item.label, item.value, item.unit}).join(u' ').trimmed();
    case TServiceRecord::Item::Title:
    case TServiceRecord::Item::Heading:
    case TServiceRecord::Item::Text:
        break;
    }
    return item.label;
}

} // namespace

QList<TServiceRecord::Item> TServiceRecord::Items(TSmIOList &list) const
{
    const TServiceRecord &record = *this;
    QList<Item> out;
    // The order of appends is the order printed: title, meta lines, notes, parameter groups,
    // alarms, changes, then the reading summary.
    out.append({Item::Title, QStringLiteral("Serviceprotokoll"), {}, {}});

    TSmIO *version = list.Find(VersionTitle());
    // The version is shown only if it came from the controller.
    const QString versionText = version && version->FromController() ? version->TextValue : TServiceRecord::NotRead();
    out.append({Item::Meta, QStringLiteral("Datum"), record.When.toString(QStringLiteral("yyyy-MM-dd HH:mm")), {}});
    out.append({Item::Meta, QStringLiteral("Styrsystem"), QStringLiteral("Kalo40, programversion ") + versionText, {}});
    out.append({Item::Meta, QStringLiteral("Serieport"), record.Port, {}});
    out.append({Item::Meta, QStringLiteral("Installatör"), OneLineName(record.Installer), {}});
    out.append({Item::Meta, QStringLiteral("Anläggning"), OneLineName(record.Site), {}});
    // The notes heading appears only for non-blank notes. Each line becomes a Text item, and blank
    // lines inside are kept as empty items.
    if (!record.Notes.trimmed().isEmpty()) {
        out.append({Item::Heading, QStringLiteral("Anteckningar"), {}, {}});
        for (const QString &line : record.Notes.trimmed().split(u'\n'))
            out.append({Item::Text, line, {}, {}});
    }

    bool stale = false;
    QStringList notRead, notSent;
    // Each group gets a heading and one row per caption; these rows carry the full unit label,
    // explanation included.
    for (const TCaptionGroup &group : ParameterGroups()) {
        out.append({Item::Heading, QString::fromUtf8(group.Title), {}, {}});
        for (const TPointCaption &row : group.Rows) {
            TSmIO *point = list.Find(QString::fromUtf8(row.Title));
            const QString value = pointValue(point, stale);
            // Unread points are found by comparing with the NotRead text that pointValue returned.
            if (value == TServiceRecord::NotRead())
                notRead.append(QString::fromUtf8(row.Label));
            // A point can be both read and changed but not sent; its row then shows the
            // controller's value, and the point is also listed under notSent.
            if (point && point->ChangePending())
                notSent.append(QString::fromUtf8(row.Label));
            out.append({Item::Row, QString::fromUtf8(row.Label), value, QString::fromUtf8(row.Unit)});
        }
    }

    out.append({Item::Heading, QStringLiteral("Larmhantering: stanna vid larm"), {}, {}});
    TSmIO *mask = list.Find(LarmMaskTitle());
    // The mask is one point spread over 8 rows: if it was not read, all 8 show NotRead, but it is
    // listed once.
    const bool maskRead = mask && mask->ControllerKnown();
    if (!maskRead)
        notRead.append(QStringLiteral("Larmhantering"));
    if (mask && mask->ChangePending())
        notSent.append(QStringLiteral("Larmhantering"));
    if (maskRead && mask->UpdateRequest)
        stale = true;
    for (int bit = 0; bit < 8; ++bit) {
        QString value = TServiceRecord::NotRead();
        if (maskRead) {
            // Bit i of the controller's mask decides the row of AlarmNames()[i].
            value = stops((mask->ControllerValue() >> bit) & 1);
            if (mask->UpdateRequest)
                value += QStringLiteral(" *");
        }
        out.append({Item::Row, QString::fromUtf8(AlarmNames()[bit]), value, {}});
    }

    out.append({Item::Heading, QStringLiteral("Ändringar"), {}, {}});
    // A journal error takes precedence over NoVisit, and NoVisit over the no-changes sentence.
    if (!record.ChangesError.isEmpty())
        out.append({Item::Text,
                    QStringLiteral("Besökets historik kunde inte läsas, så protokollet kan inte visa vad som ändrades "
                                   "vid detta besök: %1")
                        .arg(record.ChangesError.simplified()),
                    {}, {}});
    else if (record.NoVisit)
        out.append({Item::Text,
                    QStringLiteral("Styrsystemet har inte lästs vid detta besök, så protokollet kan inte visa vad som "
                                   "ändrades."),
                    {}, {}});
    else if (record.Changes.isEmpty())
        out.append({Item::Text, QStringLiteral("Inga värden ändrades i styrsystemet vid detta besök."), {}, {}});
    // Lists the journal's changes, each through changeLine.
    for (const TChange &change : record.Changes)
        out.append({Item::Text, changeLine(change), {}, {}});

    out.append({Item::Heading, QStringLiteral("Avläsning"), {}, {}});
    // The reading section always has this one sentence, either naming every unread point or saying
    // none were missed.
    out.append({Item::Text,
                notRead.isEmpty() ? QStringLiteral("Alla värden är lästa från styrsystemet vid detta besök.")
                                  : QStringLiteral("Inte lästa från styrsystemet vid detta besök: %1.")
                                        .arg(notRead.join(QStringLiteral(", "))),
                {}, {}});
    if (!notSent.isEmpty())
        out.append({Item::Text,
                    QStringLiteral("Ändrat men inte skickat till styrsystemet, så här står styrsystemets värde: %1.")
                        .arg(notSent.join(QStringLiteral(", "))),
                    {}, {}});
    // The footnote explains the asterisks and appears only when at least one was printed.
    if (stale)
        out.append({Item::Text,
                    QStringLiteral("* Läst tidigare vid besöket, men inte vid den senaste läsningen."), {}, {}});
    return out;
}

QStringList TServiceRecord::Lines() const
{
    QStringList lines;
    for (const Item &item : Content)
        lines.append(asLine(item));
    return lines;
}

QString TServiceRecord::OneLineName(const QString &name)
{
    // simplified() turns any run of whitespace, newlines included, into one space and trims both
    // ends.
    return StoredText(name).simplified();
}

TServiceRecord TServiceRecord::OfVisit(TVisit &visit, const TRecordNames &names)
{
    TServiceRecord record;
    // The installer is normalised once, and the same text goes to both the record and the visit.
    record.Installer = OneLineName(names.Installer);
    // Without a site in names, the visit keeps the site it already has; either way, the record
    // takes the visit's site.
    if (names.Site)
        visit.NameSite(OneLineName(*names.Site));
    visit.NameInstaller(record.Installer);
    record.Site = visit.Site();
    record.Notes = names.Notes;
    record.Port = visit.Port().ComName();
    record.When = visit.Clock();
    const TVisitChanges changes = visit.Changes();
    record.Changes = changes.Changes;
    record.ChangesError = changes.Error;
    record.NoVisit = changes.NoVisit;
    // Filled last, because Items reads every field set above.
    record.Content = record.Items(visit.List());
    return record;
}
