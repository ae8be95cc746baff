// Parameter files of any origin: the INI reader and the import's checks over
// arbitrary contents, in Windows-1252, UTF-8 and UTF-16, then the import
// itself into the full point table.
//
// The first byte chooses how the rest becomes the file: as it stands, or as
// Windows-1252 text saved as UTF-8 or UTF-16 (either byte order) with a
// byte-order mark; the locale (decimal point or comma); and, rarely, the end
// of the text repeated to a large file.
//
// What must hold, against the file's rules written out here on their own:
// - the file is accepted exactly when every key of section "Parametrar" that
//   it names has a value that can be meant, the same value each time it is
//   given, and it names at least one;
// - an accepted file gives each key it names the value the rules give, within
//   its point's range, and nothing else;
// - every other key of the section is reported as unknown, once, in the
//   order it first stands;
// - a refused file says why in a message that quotes no value beyond 40
//   characters and shows no control character;
// - a refused file changes no point and queues no write; an accepted one
//   queues a write for exactly the points it names, made from its values.

#include "Conversions.h"
#include "FuzzCheck.h"
#include "Frames.h"
#include "ParameterPoints.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "PointSet.h"
#include "SmIOList.h"
#include "Transfer.h"
#include "Win1252.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QStringEncoder>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// ---- The rules of the file, written out independently of the reader.

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QString s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

QString fold(const QString &name)
{
    return trimBlanks(name).toCaseFolded();
}

// The characters Windows-1252 gives the bytes 0x80 to 0x9F; the five it
// leaves undefined, like every byte outside this range, stand for the
// character of their own number.
QChar windows1252(uchar byte)
{
    static const QHash<uchar, char16_t> high{
        {0x80, u'€'}, {0x82, u'‚'}, {0x83, u'ƒ'}, {0x84, u'„'}, {0x85, u'…'}, {0x86, u'†'}, {0x87, u'‡'},
        {0x88, u'ˆ'}, {0x89, u'‰'}, {0x8A, u'Š'}, {0x8B, u'‹'}, {0x8C, u'Œ'}, {0x8E, u'Ž'}, {0x91, u'‘'},
        {0x92, u'’'}, {0x93, u'“'}, {0x94, u'”'}, {0x95, u'•'}, {0x96, u'–'}, {0x97, u'—'}, {0x98, u'˜'},
        {0x99, u'™'}, {0x9A, u'š'}, {0x9B, u'›'}, {0x9C, u'œ'}, {0x9E, u'ž'}, {0x9F, u'Ÿ'}};
    return QChar(high.value(byte, char16_t(byte)));
}

// A byte-order mark names the encoding; without one the file is
// Windows-1252. Whatever cannot be read as a character (half of one at the
// end among it) is a replacement character, never nothing.
QString decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = uchar(bytes.at(i));
            const auto second = uchar(bytes.at(i + 1));
            text += QChar(char16_t(little ? first | second << 8 : first << 8 | second));
        }
        if (bytes.size() % 2)
            text += QChar(QChar::ReplacementCharacter);
        return text;
    }
    QString text;
    for (const char byte : bytes)
        text += windows1252(uchar(byte));
    return text;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

// Every key (blanks around it removed) and value of the section
// "Parametrar", in file order, repeats included.
QList<QPair<QString, QString>> parametrar(const QByteArray &file)
{
    QList<QPair<QString, QString>> pairs;
    const QString wanted = fold(ParameterSection);
    bool inWanted = false;
    bool inAny = false;
    for (const QString &raw : splitLines(decodeFile(file))) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                inAny = true;
                inWanted = fold(line.mid(1, close - 1)) == wanted;
                continue;
            }
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || !inAny || !inWanted)
            continue;
        const QString key = trimBlanks(line.left(equals));
        if (key.isEmpty())
            continue;
        QString value = trimBlanks(line.mid(equals + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        pairs.append({key, value});
    }
    return pairs;
}

qint32 topOf(IOType type)
{
    return type == sByte ? 0xFF : 0xFFFF;
}

// The raw value a key's text gives, or false when the file must be refused for it.
bool meant(const TParameterKey &key, const QString &text, qint32 &raw)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    if (key.Kind == TParameterKind::Decimal) {
        // Either decimal mark, whatever the locale.
        long double seconds = 0;
        if (!TryStrToFloatAnySeparator(text, seconds))
            return false;
        const double s = double(seconds);
        if (!(s >= 0))
            return false;
        const long double units = std::trunc(static_cast<long double>(s) / static_cast<long double>(key.Scale));
        if (units > topOf(key.PointType))
            return false;
        raw = qint32(units);
        return true;
    }
    qint32 value = 0;
    if (!TryStrToInt(text, value) || value < 0 || value > topOf(key.PointType))
        return false;
    raw = value;
    return true;
}

// ---- The points.

struct PointState
{
    qint32 value;
    bool hasValue;
    bool updateRequest;
    bool writeRequest;
    QByteArray writeMsg;

    bool operator==(const PointState &o) const
    {
        return value == o.value && hasValue == o.hasValue && updateRequest == o.updateRequest
               && writeRequest == o.writeRequest && writeMsg == o.writeMsg;
    }
};

PointState stateOf(const TSmIO &p)
{
    return {p.Value(), p.HasValue(), p.UpdateRequest, p.WriteRequest, p.WriteMsg};
}

// The window's change handler: a change queues the point's write.
struct Window
{
    void IOChanged(QObject *sender)
    {
        if (auto *point = qobject_cast<TSmIO *>(sender))
            QueueWrite(*point);
    }
} window;

QByteArray makeFile(uint8_t mode, const QByteArray &rest)
{
    QByteArray file;
    switch (mode & 3) {
    case 0:
        file = rest;
        break;
    case 1:
        file = "\xEF\xBB\xBF" + QStringEncoder(QStringEncoder::Utf8)(FromWin1252(rest));
        break;
    case 2:
        file = "\xFF\xFE" + QStringEncoder(QStringEncoder::Utf16LE)(FromWin1252(rest));
        break;
    default:
        file = "\xFE\xFF" + QStringEncoder(QStringEncoder::Utf16BE)(FromWin1252(rest));
        break;
    }
    if ((mode >> 3) == 0x1F && !file.isEmpty()) {
        // A file ending in a line break gets its last line repeated, any
        // other its last character, which makes one huge value: to 16 KiB,
        // where anything slower than linear shows, or just over the size
        // limit, which must be refused before anything is read.
        const qsizetype start = file.endsWith('\n') ? file.lastIndexOf('\n', file.size() - 2) + 1 : file.size() - 1;
        const QByteArray tail = file.mid(start);
        const qsizetype target = (mode & 4) ? MaxParameterFileBytes + 1 : qsizetype(16) * 1024;
        file.reserve(target + tail.size());
        while (file.size() + tail.size() <= target)
            file += tail;
        if (file.size() < target)
            file += tail.left(target - file.size());
    }
    return file;
}

void checkMessage(const TParameterFileResult &result)
{
    const QString message = ParameterFileMessage(result);
    FUZZ_CHECK(message.isEmpty() == result.Ok());
    for (const QChar c : message)
        FUZZ_CHECK(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control),
                   Escaped(message));
    for (const TParameterProblem &problem : result.Problems) {
        const QString quoted = QuoteValue(problem.Text);
        FUZZ_CHECK(quoted.size() <= 40, quoted);
        FUZZ_CHECK(message.contains(problem.Describe()));
        // Key, the quoted value, the range and a hint quoting at most one more value.
        FUZZ_CHECK(problem.Describe().size() <= 300, problem.Describe());
    }
    for (const TParameterConflict &conflict : result.Conflicts) {
        FUZZ_CHECK(message.contains(conflict.Describe()));
        // The key and at most four quoted values.
        FUZZ_CHECK(conflict.Describe().size() <= 250, conflict.Describe());
    }
    // The unknown keys, if the file is refused for something else, and
    // however many there are, in few lines of little length.
    const QString unknown = UnknownKeysText(result);
    if (!result.Ok() && result.Refusal != TFileRefusal::TooLarge)
        FUZZ_CHECK(message.contains(unknown));
    FUZZ_CHECK(unknown.count(u'\n') <= 20 && unknown.size() <= qsizetype(21) * 80, unknown);
    for (const QChar c : unknown)
        FUZZ_CHECK(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control),
                   Escaped(unknown));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_paramfile";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray file = makeFile(mode, QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    static const QLocale swedish(QStringLiteral("sv_SE"));
    QLocale::setDefault((mode & 4) ? swedish : QLocale::c());

    TParameterFileResult result;
    try {
        result = CheckParameterText(QStringLiteral("/tmp/parametrar.Txt"), file);
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("checking a file threw"));
    }

    // What the rules say of this file.
    QList<TParameterValue> expected;
    QStringList refusedKeys; // once for a key with any value that cannot be meant
    QStringList conflictingKeys;
    QStringList unknownKeys;
    if (file.size() <= MaxParameterFileBytes) {
        const QList<QPair<QString, QString>> pairs = parametrar(file);
        QSet<QString> known;
        for (const TParameterKey &key : ParameterKeys())
            known.insert(fold(key.Key.toString()));
        QSet<QString> seenUnknown;
        for (const auto &pair : pairs) {
            const QString folded = fold(pair.first);
            if (!known.contains(folded) && !seenUnknown.contains(folded)) {
                seenUnknown.insert(folded);
                unknownKeys << pair.first;
            }
        }
        for (const TParameterKey &key : ParameterKeys()) {
            QList<qint32> raws;
            QStringList bad;
            for (const auto &pair : pairs) {
                if (fold(pair.first) != fold(key.Key.toString()))
                    continue;
                qint32 raw = 0;
                if (meant(key, pair.second, raw)) {
                    if (!raws.contains(raw))
                        raws << raw;
                } else if (!bad.contains(pair.second)) {
                    if (bad.isEmpty())
                        refusedKeys << key.Key.toString();
                    bad << pair.second;
                }
            }
            if (raws.size() + bad.size() > 1)
                conflictingKeys << key.Key.toString();
            else if (raws.size() == 1)
                expected.append({key.Key.toString(), key.PointTitle.toString(), raws.constFirst()});
        }
    }
    TFileRefusal why = TFileRefusal::None;
    if (file.size() > MaxParameterFileBytes)
        why = TFileRefusal::TooLarge;
    else if (!refusedKeys.isEmpty())
        why = TFileRefusal::BadValues;
    else if (!conflictingKeys.isEmpty())
        why = TFileRefusal::Conflicts;
    else if (expected.isEmpty())
        why = TFileRefusal::NoParameters;

    FUZZ_CHECK(result.Refusal == why, QStringLiteral("refusal %1, expected %2").arg(int(result.Refusal)).arg(int(why)));
    QStringList problemKeys;
    for (const TParameterProblem &problem : result.Problems)
        problemKeys << problem.Key;
    FUZZ_CHECK(problemKeys == refusedKeys, problemKeys.join(u',') + QStringLiteral(" / ") + refusedKeys.join(u','));
    QStringList conflictKeys;
    for (const TParameterConflict &conflict : result.Conflicts)
        conflictKeys << conflict.Key;
    FUZZ_CHECK(conflictKeys == conflictingKeys, conflictKeys.join(u',') + QStringLiteral(" / ") + conflictingKeys.join(u','));
    QStringList unknownSeen;
    for (const TUnknownKey &key : result.UnknownKeys)
        unknownSeen << key.Key;
    FUZZ_CHECK(unknownSeen == unknownKeys, Escaped(unknownSeen.join(u',')) + QStringLiteral(" / ") + Escaped(unknownKeys.join(u',')));
    if (result.Ok()) {
        FUZZ_CHECK(result.Values.size() == expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const TParameterValue &got = result.Values.at(i);
            FUZZ_CHECK(got.Key == expected.at(i).Key && got.PointTitle == expected.at(i).PointTitle
                           && got.Value == expected.at(i).Value,
                       QStringLiteral("%1 = %2, expected %3").arg(got.Key).arg(got.Value).arg(expected.at(i).Value));
        }
    } else {
        FUZZ_CHECK(result.Values.isEmpty());
    }
    checkMessage(result);

    // The import into a table whose points are in mixed states: some read,
    // some with a change waiting to go out, some never known.
    auto owner = std::make_unique<QObject>();
    auto *list = new TSmIOList(owner.get());
    list->OnIOChange = TIOChangeEvent(&window, &Window::IOChanged);
    const TPointSet set = CreatePoints(owner.get(), *list);
    const uint32_t seed = uint32_t(qHash(file));
    for (int i = 0; i < set.Points.size(); ++i) {
        TSmIO *point = set.Points.at(i);
        const uint32_t bits = (seed >> (i % 16)) & 3;
        if (bits == 1)
            point->UpdateWithNoEvent(int(seed % 200));
        else if (bits == 2)
            point->SetValue(int((seed >> 8) % 250) + 1);
    }
    QList<PointState> before;
    for (TSmIO *point : set.Points)
        before << stateOf(*point);

    const QList<TSmIO *> queued = ApplyParameterValues(*list, result.Values, QStringLiteral("fuzz"));

    QHash<QString, qint32> given;
    for (const TParameterValue &value : result.Values)
        given.insert(value.PointTitle, value.Value);
    QList<TSmIO *> named;
    for (int i = 0; i < set.Points.size(); ++i) {
        TSmIO *point = set.Points.at(i);
        const auto value = given.constFind(point->Title);
        if (value == given.cend()) {
            FUZZ_CHECK(stateOf(*point) == before.at(i), QStringLiteral("%1 changed").arg(point->Title));
            continue;
        }
        named << point;
        FUZZ_CHECK(*value >= 0 && *value <= topOf(point->Type), point->Title);
        FUZZ_CHECK(point->Value() == *value && point->HasValue(), point->Title);
        FUZZ_CHECK(!point->UpdateRequest && point->WriteRequest, point->Title);
        FUZZ_CHECK(point->WriteMsg == WriteCommand(point->MsgCode, point->Type, *value), point->Title);
    }
    FUZZ_CHECK(queued == named);
    FUZZ_CHECK(given.size() == result.Values.size());
    return 0;
}
