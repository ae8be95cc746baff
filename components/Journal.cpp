#include "Journal.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cstring>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QByteArray ByteOrderMark("\xEF\xBB\xBF");
// What a journal being made is called until it is whole.
const QString MakingPrefix = QStringLiteral(".ändringar-");

} // namespace

bool TChange::operator==(const TChange &other) const
{
    return When == other.When && Port == other.Port && Version == other.Version && Key == other.Key
           && Before == other.Before && After == other.After && Source == other.Source;
}

QString StoredText(const QString &text)
{
    QString stored = text;
    for (QChar &c : stored) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
            c = u' ';
    }
    return stored.trimmed();
}

QString ChangeJournalPath()
{
    return TSettings::DataFolder() + QStringLiteral("/ändringar.tsv");
}

QString ChangeJournalHeader()
{
    return QStringLiteral("Tid\tSerieport\tVersion\tNyckel\tFöre\tEfter\tKälla");
}

QString ChangeLine(const TChange &change)
{
    return QStringList{change.When.toString(TimeFormat),
                       StoredText(change.Port),
                       StoredText(change.Version),
                       StoredText(change.Key),
                       StoredText(change.Before),
                       StoredText(change.After),
                       StoredText(change.Source)}
        .join(u'\t');
}

bool ParseChangeLine(const QByteArray &line, TChange &change)
{
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    const QList<QByteArray> fields = text.split('\t');
    if (fields.size() != 7)
        return false;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(fields.at(0)), TimeFormat);
    if (!when.isValid())
        return false; // the header, or a line from elsewhere
    change = {when,
              QString::fromUtf8(fields.at(1)),
              QString::fromUtf8(fields.at(2)),
              QString::fromUtf8(fields.at(3)),
              QString::fromUtf8(fields.at(4)),
              QString::fromUtf8(fields.at(5)),
              QString::fromUtf8(fields.at(6))};
    return true;
}

// ---- TJournal

TJournal::~TJournal()
{
    Close();
}

QString TJournal::failure(const QString &why) const
{
    return QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(ChangeJournalPath()), why);
}

TOutcome TJournal::Open()
{
    if (IsOpen())
        return {};
    const QString path = ChangeJournalPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return TOutcome::Failed(QStringLiteral("%1\nmappen kan inte skapas").arg(QDir::toNativeSeparators(folder)));
    RemoveLeftovers(folder, MakingPrefix);
    const QString notAFile = NotARegularFile(path);
    if (!notAFile.isEmpty())
        return TOutcome::Failed(failure(notAFile));
    if (!QFileInfo::exists(path)) {
        // Made whole under another name first, then named, so that a journal
        // never lacks its start; a program that named one first has won.
        const QString making = QStringLiteral("%1/%2%3.tmp").arg(folder, MakingPrefix,
                                                                 QUuid::createUuid().toString(QUuid::WithoutBraces));
        QString why;
        bool taken = false;
        const bool made = WriteFileSafely(making, ByteOrderMark + ChangeJournalHeader().toUtf8() + '\n', why)
                          && (PublishNewFile(making, path, taken, why) || taken);
        QFile::remove(making);
        if (!made)
            return TOutcome::Failed(failure(why));
    }
    // A line cut short by a program that stopped gets its end first.
    QFile old(path);
    lineEndOwed_ = false;
    if (old.open(QIODevice::ReadOnly) && old.size() > 0 && old.seek(old.size() - 1))
        lineEndOwed_ = !old.read(1).startsWith('\n');
    old.close();
    QString why;
    if (!file_.Open(path, why))
        return TOutcome::Failed(failure(why));
    written_ = false;
    return {};
}

TOutcome TJournal::Append(const TChange &change)
{
    if (!IsOpen()) {
        TOutcome opened = Open();
        if (!opened.Ok())
            return opened;
    }
    QByteArray line = ChangeLine(change).toUtf8() + '\n';
    if (lineEndOwed_)
        line.prepend('\n');
    QString why;
    if (!file_.Append(line, why))
        return TOutcome::Failed(failure(why));
    lineEndOwed_ = false;
    written_ = true;
    return {};
}

TOutcome TJournal::Close()
{
    if (!IsOpen())
        return {};
    QString why;
    const bool synced = !written_ || file_.Sync(why);
    file_.Close();
    written_ = false;
    return synced ? TOutcome() : TOutcome::Failed(failure(why));
}

qint64 TJournal::Size()
{
    const QFileInfo info(ChangeJournalPath());
    return info.isFile() ? info.size() : 0;
}

// ---- TJournalReader

TJournalReader::TJournalReader() = default;
TJournalReader::~TJournalReader() = default;

TOutcome TJournalReader::Open()
{
    const QString path = ChangeJournalPath();
    const QString notAFile = NotARegularFile(path);
    if (!notAFile.isEmpty())
        return TOutcome::Failed(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), notAFile));
    if (!QFileInfo::exists(path))
        return {};
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::ReadOnly))
        return TOutcome::Failed(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), file_->errorString()));
    size_ = file_->size();
    if (size_ > 0) {
        // Mapped, so that finding a day reads a few pages, not the whole file.
        if (const uchar *mapped = file_->map(0, size_)) {
            data_ = reinterpret_cast<const char *>(mapped);
        } else {
            owned_ = file_->readAll();
            data_ = owned_.constData();
            size_ = owned_.size();
        }
    }
    first_ = size_ >= 3 && QByteArray::fromRawData(data_, 3) == ByteOrderMark ? 3 : 0;
    return {};
}

qint64 TJournalReader::lineEnd(qint64 start) const
{
    const void *end = std::memchr(data_ + start, '\n', size_t(size_ - start));
    return end ? static_cast<const char *>(end) - data_ : size_;
}

qint64 TJournalReader::lineStartFrom(qint64 at) const
{
    if (at <= first_)
        return first_;
    if (at >= size_)
        return size_;
    if (data_[at - 1] == '\n')
        return at;
    return qMin(lineEnd(at) + 1, size_);
}

qint64 TJournalReader::FindDay(const QDate &day) const
{
    // The first line of the day lies in [low, high).
    qint64 low = first_;
    qint64 high = size_;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        const qint64 start = lineStartFrom(middle);
        // A line without a time of its own counts as the next one that has.
        qint64 probe = start;
        TChange change;
        while (probe < high && !ParseChangeLine(QByteArray::fromRawData(data_ + probe, lineEnd(probe) - probe), change))
            probe = lineEnd(probe) + 1;
        if (probe >= high)
            high = middle;
        else if (change.When.date() < day)
            low = lineEnd(probe) + 1;
        else
            high = start;
    }
    return qMin(low, size_);
}

void TJournalReader::ForEach(qint64 from, const std::function<bool(const TChange &)> &visit) const
{
    qint64 start = qMax(from, first_);
    while (start < size_) {
        const qint64 end = lineEnd(start);
        TChange change;
        if (ParseChangeLine(QByteArray::fromRawData(data_ + start, end - start), change) && !visit(change))
            return;
        start = end + 1;
    }
}

TJournalRead ReadChanges(qint64 from)
{
    TJournalRead read;
    TJournalReader reader;
    read.Error = reader.Open().Error;
    if (!read.Ok())
        return read;
    if (from > reader.Size()) {
        read.Error = QStringLiteral("%1\nden är kortare än när besöket började: den har ändrats eller tagits bort "
                                    "utanför Torvix")
                         .arg(QDir::toNativeSeparators(ChangeJournalPath()));
        return read;
    }
    reader.ForEach(from, [&read](const TChange &change) {
        read.Changes.append(change);
        return true;
    });
    return read;
}
