/*
 * Keeps a history of controller settings in an SQLite file in the settings data folder. It records
 * controllers, visits to them, sites, values sent and their outcome, changes, and saved copies.
 * Open prepares the file (WAL journal, foreign keys, schema upgrade, and a one-time import of an
 * earlier tab-separated journal and visit ini file), and every public query afterwards runs
 * through guarded, which refuses while closed and turns SQLite errors into user-facing messages.
 * Writers that add history call checkStillThere first, so nothing more is written once the file
 * was removed or replaced under the open connection. Times are stored as UTC seconds plus the
 * local offset in minutes, so a change can be shown as it was seen. Export keeps a tab-separated
 * copy of the changes up to date, appending only new rows while the file still has the size and
 * modification time recorded in meta.
 */
#include "Store.h"

#include "ParameterKeys.h"
#include "SafeFile.h"
#include "Settings.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sqlite3.h>

#include <string>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Raised when the layout of the tables changes; an older store is taken forward.
constexpr int SchemaVersion = 2;

// Every statement uses IF NOT EXISTS, so the script runs unchanged over a version 1 store after
// createSchema has added the missing column. A change with a NULL visit_id came from the imported
// journal, and the partial index covers only sends still awaiting an answer.
const char *const Schema = R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS controllers(
  id INTEGER PRIMARY KEY, version TEXT NOT NULL, first_values TEXT NOT NULL, known_values TEXT NOT NULL,
  first_seen_utc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sites(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS visits(
  id INTEGER PRIMARY KEY, controller_id INTEGER NOT NULL REFERENCES controllers(id),
  site_id INTEGER REFERENCES sites(id), installer TEXT NOT NULL DEFAULT '', port TEXT NOT NULL DEFAULT '',
  known_values TEXT NOT NULL, started_utc INTEGER NOT NULL, offset_min INTEGER NOT NULL,
  last_command_utc INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS visits_last ON visits(last_command_utc);
CREATE TABLE IF NOT EXISTS sends(
  id INTEGER PRIMARY KEY, visit_id INTEGER NOT NULL REFERENCES visits(id), key TEXT NOT NULL,
  value_sent INTEGER NOT NULL, before_raw INTEGER, source TEXT NOT NULL, port TEXT NOT NULL,
  sent_utc INTEGER NOT NULL, offset_min INTEGER NOT NULL,
  state TEXT NOT NULL CHECK(state IN ('awaiting', 'confirmed', 'not_taken')), asked TEXT);
CREATE INDEX IF NOT EXISTS sends_awaiting ON sends(visit_id) WHERE state = 'awaiting';
CREATE TABLE IF NOT EXISTS changes(
  id INTEGER PRIMARY KEY, visit_id INTEGER REFERENCES visits(id), at_utc INTEGER NOT NULL,
  offset_min INTEGER NOT NULL, port TEXT NOT NULL, version TEXT NOT NULL, key TEXT NOT NULL,
  before TEXT NOT NULL, after TEXT NOT NULL, source TEXT NOT NULL, note TEXT NOT NULL DEFAULT '',
  send_id INTEGER REFERENCES sends(id));
CREATE INDEX IF NOT EXISTS changes_visit ON changes(visit_id);
CREATE INDEX IF NOT EXISTS changes_at ON changes(at_utc);
CREATE TABLE IF NOT EXISTS copies(
  id INTEGER PRIMARY KEY, controller_id INTEGER REFERENCES controllers(id), visit_id INTEGER REFERENCES visits(id),
  path TEXT NOT NULL UNIQUE, made_utc INTEGER NOT NULL);
)";

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The UTF-8 byte order mark: it is written at the head of a full export and stripped from the
// earlier journal before its lines are parsed.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Turns values into "key=value" pairs joined by ';', walking ParameterKeys() rather than the hash,
// so equal hashes always give the same text and names unknown to ParameterKeys are dropped. For
// example, {b:2, a:1} with a listed before b gives "a=1;b=2", and an empty hash gives an empty
// string.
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

// Reads text in the form valuesText writes. A pair is skipped when it has no '=', has '=' as its
// first character, or has a value that is not an integer, and a repeated name keeps its last
// value. For example, "a=1;=3;b=x;5" gives {a:1}.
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

qint64 utcSeconds(const QDateTime &when)
{
    return when.toSecsSinceEpoch();
}

int offsetMinutes(const QDateTime &when)
{
    // The offset is kept in whole minutes: +7200 seconds becomes 120.
    return when.offsetFromUtc() / 60;
}

// A time as it was shown where it happened.
QDateTime localAt(qint64 utc, int offset)
{
    // Rebuilds a fixed-offset time from the stored pair, so utc with offset 60 reads as the wall
    // time at +01:00, whatever the zone of the machine now reading it.
    return QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset * 60);
}

// An earlier version's local time: in the hour that comes twice in autumn,
// its first meaning.
QDateTime firstMeaning(const QDateTime &local)
{
    // Steps one hour back in real time and converts to the system's local time. If that instant
    // shows the same date and wall time, the given time was the second pass through a repeated
    // hour, and the earlier instant is returned. For example, when clocks go back from 03:00 to
    // 02:00, a 02:30 resolved to the later pass has a 02:30 one hour earlier, and that one is
    // used.
    QDateTime hourBefore = QDateTime::fromSecsSinceEpoch(local.toSecsSinceEpoch() - 3600).toLocalTime();
    if (hourBefore.date() == local.date() && hourBefore.time() == local.time())
        return hourBefore;
    return local;
}

QString folderOf(const QString &path)
{
    // The folder holding the database, with native separators, for use inside messages.
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// Identifies the file at path so a later call can tell whether it is still the one that was
// opened. Elsewhere it is the device and inode number, e.g. "2049:131", and an empty array when
// stat fails, so a deleted file or another file put in its place gives a different value.
QByteArray fileIdOf(const QString &path)
{
#ifdef Q_OS_WIN
    // An open database cannot be removed on Windows: being there is enough.
    return QFileInfo::exists(path) ? QByteArray("1") : QByteArray();
#else
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
#endif
}

} // namespace

// Chooses a message from SQLite's result code, grouping the codes by what the user can do about
// them. The result is the database path, then that message, then SQLite's own text in parentheses.
QString TStore::Explain(const ESqlError &error)
{
    const QString place = QDir::toNativeSeparators(Path());
    QString what;
    switch (error.Code()) {
    case SQLITE_FULL:
        what = QStringLiteral("Disken är full. Gör plats på disken (eller välj en annan datamapp) och försök igen.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("Ett annat Torvix-program håller historiken låst. Vänta tills det är klart (eller stäng "
                              "det) och försök igen.");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        what = QStringLiteral("Historiken är skadad. Torvix skriver inte över den: den kan sparas undan och en ny "
                              "påbörjas (i fönstret på frågan, i torvix-cli med --new-store).");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        what = QStringLiteral("Mappen %1 kan inte skrivas: den är skrivskyddad, saknas eller så saknas behörighet. "
                              "Kontrollera mappen och försök igen.")
                   .arg(folderOf(Path()));
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("Disken svarade med ett fel när historiken skrevs (mappen borttagen, ett USB-minne "
                              "utdraget?). Kontrollera mappen %1 och försök igen.")
                   .arg(folderOf(Path()));
        break;
    default:
        what = QStringLiteral("Historiken kan inte användas. Försök igen; hjälper inte det, kontakta den som "
                              "ansvarar för datorn.");
        break;
    }
    // For a full disk this gives the path on the first line and the disk-full advice followed by
    // "(" + error.Message() + ")" on the second.
    return QStringLiteral("%1\n%2 (%3)").arg(place, what, error.Message());
}

TStore::TStore() = default;

// Keeps one prepared statement per SQL argument, prepared on first use and reset before each
// reuse, which saves preparing again on the frequent writes. Open and StartAnew clear the cache
// before the connection is replaced, because these statements belong to the old one.
TSqlStatement &TStore::statement(const char *sql)
{
    std::unique_ptr<TSqlStatement> &kept = prepared_[sql];
    if (!kept)
        kept = std::make_unique<TSqlStatement>(db_->Prepare(sql));
    kept->Reset();
    return *kept;
}

TStore::~TStore() = default;

QString TStore::Path()
{
    return TSettings::DataFolder() + QStringLiteral("/historik.db");
}

QString TStore::ExportPath()
{
    return TSettings::DataFolder() + QStringLiteral("/ändringar.tsv");
}

bool TStore::IsOpen() const
{
    // Open only when both the connection object exists and it reports an open database.
    return db_ && db_->IsOpen();
}

// Wraps every public database call: while closed it throws EStoreError naming the path. An
// ESqlError becomes an EStoreError carrying Explain's text, setting corrupt_ first when the error
// reports corruption, and any other exception passes through unchanged. The return type is
// whatever the body returns.
template <class Body>
auto TStore::guarded(Body body) -> decltype(body())
{
    if (!IsOpen())
        throw EStoreError(QStringLiteral("%1\nHistoriken är inte öppen.").arg(QDir::toNativeSeparators(Path())));
    try {
        return body();
    } catch (const ESqlError &error) {
        if (error.Corrupt())
            corrupt_ = true;
        throw EStoreError(Explain(error));
    }
}

// Creates the folder, refuses a path that is not a plain file, opens the connection and sets it
// up. It then brings the schema to SchemaVersion, imports earlier files once, and records the file
// identity. Any failure closes the connection again, so IsOpen stays false and a later Open starts
// over.
TOutcome TStore::Open()
{
    // An already open store is left as it is and reported as opened.
    if (IsOpen())
        return {};
    // Cleared before each attempt so the flag describes only this open.
    corrupt_ = false;
    const QString path = Path();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return TOutcome::Failed(QStringLiteral("%1\nMappen kan inte skapas. Kontrollera att disken finns och att du "
                                               "får skriva där, och försök igen.")
                                    .arg(QDir::toNativeSeparators(folder)));
    // A non-empty text means the path is something other than a plain file, and the store does not
    // write through it.
    const QString notAFile = NotARegularFile(path);
    if (!notAFile.isEmpty())
        return TOutcome::Failed(QStringLiteral("%1\n%2: Torvix skriver inte genom den. Ta bort den eller flytta den "
                                               "och försök igen.")
                                    .arg(QDir::toNativeSeparators(path), notAFile));
    // The cached statements were prepared on the previous connection and must go before it is
    // replaced.
    prepared_.clear();
    db_ = std::make_unique<TSqlite>();
    try {
        db_->Open(path);
        // Waits up to five seconds for a lock held by another process before SQLite reports busy.
        db_->Exec("PRAGMA busy_timeout = 5000");
        // What the file is is known only once something is read from it.
        db_->Value("SELECT count(*) FROM sqlite_master");
        if (db_->Value("PRAGMA journal_mode = WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            db_->Close();
            return TOutcome::Failed(
                QStringLiteral("%1\nHistoriken kan inte föras i den här mappen: den ligger troligen på en nätverksenhet, "
                               "där databasens loggläge (WAL) inte fungerar. Låt datamappen ligga på datorns egen disk "
                               "(flytta den, eller sätt XDG_DATA_HOME på Linux) och försök igen.")
                    .arg(QDir::toNativeSeparators(path)));
        }
        // With WAL, NORMAL skips syncing on each commit; EndCommand raises this to FULL for the
        // last commit of a command.
        db_->Exec("PRAGMA synchronous = NORMAL");
        // Foreign key checks are a per-connection setting, so they are switched on at every open.
        db_->Exec("PRAGMA foreign_keys = ON");
        // The tables must exist before importEarlier inserts into them.
        createSchema();
        importEarlier();
        // Taken only after everything succeeded, as the value checkStillThere compares against.
        fileId_ = fileIdOf(path);
    } catch (const ESqlError &error) {
        corrupt_ = error.Corrupt();
        db_->Close();
        return TOutcome::Failed(Explain(error));
    } catch (const EStoreError &error) {
        db_->Close();
        return TOutcome::Failed(error.Message());
    }
    return {};
}

// Closes the store and renames the database aside under a timestamped name, keeping it rather than
// overwriting it, then opens a fresh one at the usual path. The WAL and shared-memory files go
// along under the same name, so the new database does not pick up the old log. A failed rename of
// those two files is not reported. keptAs receives the aside name even when no database existed.
TOutcome TStore::StartAnew(QString *keptAs)
{
    prepared_.clear();
    if (db_)
        db_->Close();
    const QString path = Path();
    const QString aside = QStringLiteral("%1/historik-skadad-%2.db")
                              .arg(QFileInfo(path).absolutePath(),
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    if (QFileInfo::exists(path) && !QFile::rename(path, aside))
        return TOutcome::Failed(QStringLiteral("%1\nkan inte flyttas undan till\n%2")
                                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
    for (const char *part : {"-wal", "-shm"})
        if (QFileInfo::exists(path + QLatin1String(part)))
            QFile::rename(path + QLatin1String(part), aside + QLatin1String(part));
    if (keptAs)
        *keptAs = aside;
    return Open();
}

// user_version 0 is a new file and 1 the first layout. The whole step runs in one transaction, so
// a failed upgrade leaves the version unchanged and is tried again on the next open. For example,
// version 1 gets the asked column, any missing tables and indexes, and then version 2.
void TStore::createSchema()
{
    const int version = db_->Value("PRAGMA user_version").toInt();
    if (version >= SchemaVersion)
        return;
    TSqlite::TTransaction transaction(*db_);
    // The first layout's sends lack what the user wrote for each value.
    if (version == 1)
        db_->Exec("ALTER TABLE sends ADD COLUMN asked TEXT");
    db_->Exec(Schema);
    db_->Exec(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    transaction.Commit();
}

// Takes in, once per store, the change journal and the visit file kept in the data folder before
// the database. The 'imported' marker is written in the same transaction as the imported rows, so
// a failed commit leaves it to be tried again on the next open. Read files are renamed so they are
// not read again, and commitTakenIn puts them back if the commit fails.
void TStore::importEarlier()
{
    const QString folder = TSettings::DataFolder();
    const QString journal = ExportPath();
    const QString visit = folder + QStringLiteral("/besök.ini");
    TSqlite::TTransaction transaction(*db_);
    TSqlStatement done = db_->Prepare("SELECT value FROM meta WHERE key = 'imported'");
    if (done.Step())
        return;
    TSqlStatement mark = db_->Prepare("INSERT INTO meta(key, value) VALUES('imported', ?)");
    mark.Bind(1, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)).Step();

    QStringList renamed;
    int taken = 0;
    QStringList unread;
    // Read only when the journal exists as a plain file; otherwise just the marker is written.
    if (NotARegularFile(journal).isEmpty() && QFileInfo::exists(journal)) {
        QFile file(journal);
        if (!file.open(QIODevice::ReadOnly))
            throw EStoreError(QStringLiteral("%1\nDen tidigare ändringsloggen kan inte läsas in: %2")
                                  .arg(QDir::toNativeSeparators(journal), file.errorString()));
        QByteArray bytes = file.readAll();
        // Windows renames no file that is open.
        file.close();
        if (bytes.startsWith(ByteOrderMark))
            bytes.remove(0, ByteOrderMark.size());
        TSqlStatement insert = db_->Prepare(
            "INSERT INTO changes(visit_id, at_utc, offset_min, port, version, key, before, after, source) "
            "VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Lines are split on '\n', and a trailing '\r' is dropped, so files with CRLF line ends
        // parse the same.
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (line.endsWith('\r'))
                line.chop(1);
            // Blank lines are skipped, and a header starting with "Tid" followed by a tab is
            // skipped only as the very first line.
            if (line.trimmed().isEmpty() || (i == 0 && line.startsWith("Tid\t")))
                continue;
            TChange change;
            if (!ParseChangeLine(line, change)) {
                // Stores the one-based line number, for the note shown after import.
                unread << QString::number(i + 1);
                continue;
            }
            // The journal held local wall times without an offset, so a time in a repeated hour is
            // taken as its first pass.
            const QDateTime when = firstMeaning(change.When);
            insert.Bind(1, utcSeconds(when))
                .Bind(2, offsetMinutes(when))
                .Bind(3, change.Port)
                .Bind(4, change.Version)
                .Bind(5, change.Key)
                .Bind(6, change.Before)
                .Bind(7, change.After)
                .Bind(8, change.Source);
            insert.Step();
            // The same statement is reused for every row, so it is reset before the next bindings.
            insert.Reset();
            ++taken;
        }
        const QString kept = folder + QStringLiteral("/ändringar-inläst.tsv");
        // A failed rename throws before commit, so the rows just read are not kept and the journal
        // stays in place for the next start.
        if (!QFile::rename(journal, kept))
            throw EStoreError(QStringLiteral("%1\nkan inte döpas om till %2 efter att den lästs in")
                                  .arg(QDir::toNativeSeparators(journal), QDir::toNativeSeparators(kept)));
        // Stored as (old, new) pairs, the order commitTakenIn relies on to undo them.
        renamed << journal << kept;
    }
    if (NotARegularFile(visit).isEmpty() && QFileInfo::exists(visit)) {
        takeVisitIn(visit);
        const QString keptAs = folder + QStringLiteral("/besök-inläst.ini");
        // If this rename fails the ini file stays where it is, and the error is not reported.
        if (QFile::rename(visit, keptAs))
            renamed << visit << keptAs;
    }
    commitTakenIn(transaction, renamed, taken, unread, folder);
}

// Reads the "Besok" group of the visit file and takes it in only when both "Start" and "Senast"
// parse as ISO date-times. It always adds a new controller row from the stored version and values,
// without looking for a matching one, and then a visit with the stored site and port.
void TStore::takeVisitIn(const QString &visit)
{
    {
        QSettings kept(visit, QSettings::IniFormat);
        kept.beginGroup(QStringLiteral("Besok"));
        const QDateTime start = QDateTime::fromString(kept.value(QStringLiteral("Start")).toString(), Qt::ISODate);
        const QDateTime last = QDateTime::fromString(kept.value(QStringLiteral("Senast")).toString(), Qt::ISODate);
        if (start.isValid() && last.isValid()) {
            TControllerState controller;
            controller.Version = kept.value(QStringLiteral("Version")).toString();
            controller.Values = valuesOf(kept.value(QStringLiteral("Varden")).toString());
            insertVisit(insertController(controller, start), kept.value(QStringLiteral("Anlaggning")).toString(),
                        kept.value(QStringLiteral("Serieport")).toString(), controller.Values, firstMeaning(start),
                        firstMeaning(last));
        }
    }
}

void TStore::commitTakenIn(TSqlite::TTransaction &transaction, const QStringList &renamed, int taken,
                           const QStringList &unread, const QString &folder)
{
    try {
        transaction.Commit();
    } catch (...) {
        // Nothing was taken in: the files go back where the next start looks.
        for (qsizetype i = 0; i + 1 < renamed.size(); i += 2)
            QFile::rename(renamed.at(i + 1), renamed.at(i));
        throw;
    }
    if (taken > 0 || !unread.isEmpty()) {
        importNote_ = QStringLiteral("%1 ändringar lästes in från den tidigare ändringsloggen (nu %2).")
                          .arg(taken)
                          .arg(QDir::toNativeSeparators(folder + QStringLiteral("/ändringar-inläst.tsv")));
        if (!unread.isEmpty())
            importNote_ += QStringLiteral(" Rader som inte kunde läsas och inte togs med: %1.").arg(unread.join(QStringLiteral(", ")));
    }
}

// Throws when the database file has been removed or replaced since Open. Called inside guarded by
// the writers, so the throw aborts their write. On Windows only the file's existence is checked.
void TStore::checkStillThere()
{
    // A removed folder leaves SQLite writing into a file nobody can find.
    if (fileIdOf(Path()) != fileId_)
        throw EStoreError(QStringLiteral("%1\nHistoriken har tagits bort eller flyttats medan Torvix skrev i den, så "
                                         "ingenting mer skickas. Kontrollera datamappen och försök igen.")
                              .arg(QDir::toNativeSeparators(Path())));
}

qint64 TStore::insertController(const TControllerState &controller, const QDateTime &seen)
{
    // first_values and known_values start as the same text. EndCommand later updates known_values,
    // while first_values keeps the values as first seen.
    TSqlStatement add = db_->Prepare(
        "INSERT INTO controllers(version, first_values, known_values, first_seen_utc) VALUES(?, ?, ?, ?)");
    add.Bind(1, controller.Version)
        .Bind(2, valuesText(controller.Values))
        .Bind(3, valuesText(controller.Values))
        .Bind(4, utcSeconds(seen))
        .Step();
    // The new controller's row id, used by callers as its key.
    return db_->LastId();
}

// Adds a visit row. An empty site leaves site_id NULL and any other name is found or created
// through siteId, while installer takes the column default. The offset saved is the start time's,
// not that of last.
void TStore::insertVisit(qint64 controller, const QString &site, const QString &port, const QHash<QString, qint32> &values,
                         const QDateTime &start, const QDateTime &last)
{
    TSqlStatement insert = db_->Prepare(
        "INSERT INTO visits(controller_id, site_id, port, known_values, started_utc, offset_min, last_command_utc) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, controller);
    if (site.isEmpty())
        insert.BindNull(2);
    else
        insert.Bind(2, siteId(site));
    insert.Bind(3, port)
        .Bind(4, valuesText(values))
        .Bind(5, utcSeconds(start))
        .Bind(6, offsetMinutes(start))
        .Bind(7, utcSeconds(last))
        .Step();
}

// Finds a site by its unique name or inserts it, returning its id either way. It relies on the
// caller's transaction so that the insert and the row using the id are committed together.
qint64 TStore::siteId(const QString &site)
{
    TSqlStatement find = db_->Prepare("SELECT id FROM sites WHERE name = ?");
    find.Bind(1, site);
    if (find.Step())
        return find.Int(0);
    TSqlStatement add = db_->Prepare("INSERT INTO sites(name) VALUES(?)");
    add.Bind(1, site).Step();
    return db_->LastId();
}

// Returns visits whose last command falls within idleHours before now, newest first, with ties by
// higher id. For example, now at 1000000 seconds and idleHours 8 give a cutoff of 1000000 - 28800
// = 971200. The product is formed in 64 bits, and the times come back in UTC.
QList<TStoredVisit> TStore::OpenVisits(const QDateTime &now, int idleHours)
{
    return guarded([&] {
        QList<TStoredVisit> visits;
        TSqlStatement query = db_->Prepare(
            "SELECT v.id, v.controller_id, c.version, v.known_values, coalesce(s.name, ''), v.installer, v.port, "
            "v.started_utc, v.last_command_utc FROM visits v JOIN controllers c ON c.id = v.controller_id "
            "LEFT JOIN sites s ON s.id = v.site_id WHERE v.last_command_utc >= ? ORDER BY v.last_command_utc DESC, v.id DESC");
        query.Bind(1, utcSeconds(now) - qint64(idleHours) * 3600);
        while (query.Step()) {
            TStoredVisit visit;
            visit.Id = query.Int(0);
            visit.ControllerId = query.Int(1);
            visit.Controller.Version = query.Text(2);
            visit.Controller.Values = valuesOf(query.Text(3));
            visit.Site = query.Text(4);
            visit.Installer = query.Text(5);
            visit.Port = query.Text(6);
            visit.Start = QDateTime::fromSecsSinceEpoch(query.Int(7), Qt::UTC);
            visit.Last = QDateTime::fromSecsSinceEpoch(query.Int(8), Qt::UTC);
            visits.append(visit);
        }
        return visits;
    });
}

// Starts a visit in one transaction. A known controller is reused only when one with the same
// version has known values exactly equal to the current ones; the newest such row is taken, and
// otherwise a new controller is added. The returned visit is built from the arguments, with Start
// and Last both at now in UTC and no installer.
TStoredVisit TStore::StartVisit(const TControllerState &controller, const QString &site, const QString &port,
                                const QDateTime &now)
{
    return guarded([&] {
        checkStillThere();
        TSqlite::TTransaction transaction(*db_);
        // The controller as met before, where its values say it is the same one.
        qint64 controllerId = 0;
        TSqlStatement known = db_->Prepare("SELECT id, known_values FROM controllers WHERE version = ? ORDER BY id DESC");
        known.Bind(1, controller.Version);
        while (controllerId == 0 && known.Step())
            if (valuesOf(known.Text(1)) == controller.Values)
                controllerId = known.Int(0);
        if (controllerId == 0)
            controllerId = insertController(controller, now);
        insertVisit(controllerId, site, port, controller.Values, now, now);
        TStoredVisit visit;
        // Read right after insertVisit, whose visit insert is its last statement, so this is the
        // visit's id and not a site's.
        visit.Id = db_->LastId();
        transaction.Commit();
        visit.ControllerId = controllerId;
        visit.Controller = controller;
        visit.Site = site;
        visit.Port = port;
        visit.Start = now.toUTC();
        visit.Last = visit.Start;
        return visit;
    });
}

// Saves the state after a command: the visit's known values, port and last command time, and the
// controller's known values, in one transaction. When durable is set, that commit runs with
// synchronous FULL.
void TStore::EndCommand(const TStoredVisit &visit, const QDateTime &now, bool durable)
{
    guarded([&] {
        checkStillThere();
        // The last commit of a command syncs the log, and with it every row before.
        if (durable)
            db_->Exec("PRAGMA synchronous = FULL");
        // Put back the NORMAL setting when the lambda leaves, also when a statement throws.
        // Declared before the transaction, it is destroyed after it, so the setting returns only
        // once the transaction has ended, and a failure there is swallowed.
        struct Back
        {
            TSqlite &db;
            bool durable;
            ~Back()
            {
                try {
                    if (durable)
                        db.Exec("PRAGMA synchronous = NORMAL");
                } catch (const ESqlError &) {
                    // Only costs the next commands their speed.
                }
            }
        } back{*db_, durable};
        TSqlite::TTransaction transaction(*db_);
        TSqlStatement update = db_->Prepare(
            "UPDATE visits SET known_values = ?, port = ?, last_command_utc = ? WHERE id = ?");
        update.Bind(1, valuesText(visit.Controller.Values)).Bind(2, visit.Port).Bind(3, utcSeconds(now)).Bind(4, visit.Id);
        update.Step();
        TSqlStatement controller = db_->Prepare("UPDATE controllers SET known_values = ? WHERE id = ?");
        controller.Bind(1, valuesText(visit.Controller.Values)).Bind(2, visit.ControllerId).Step();
        transaction.Commit();
    });
}

// The transaction holds a possible new site row together with the update using its id. An empty
// name clears the visit's site.
void TStore::NameSite(qint64 visit, const QString &site)
{
    guarded([&] {
        TSqlite::TTransaction transaction(*db_);
        TSqlStatement update = db_->Prepare("UPDATE visits SET site_id = ? WHERE id = ?");
        if (site.isEmpty())
            update.BindNull(1);
        else
            update.Bind(1, siteId(site));
        update.Bind(2, visit).Step();
        transaction.Commit();
    });
}

void TStore::NameInstaller(qint64 visit, const QString &installer)
{
    guarded([&] {
        TSqlStatement update = db_->Prepare("UPDATE visits SET installer = ? WHERE id = ?");
        update.Bind(1, installer).Bind(2, visit).Step();
    });
}

// Gives the keys changed during a visit together with those still awaiting an answer. ?1 binds the
// same visit in both halves, and UNION drops duplicates.
QSet<QString> TStore::ChangedKeys(qint64 visit)
{
    return guarded([&] {
        QSet<QString> keys;
        TSqlStatement query = db_->Prepare("SELECT key FROM changes WHERE visit_id = ?1 "
                                           "UNION SELECT key FROM sends WHERE visit_id = ?1 AND state = 'awaiting'");
        query.Bind(1, visit);
        while (query.Step())
            keys.insert(query.Text(0));
        return keys;
    });
}

// Rows are read in id order and each insert replaces the earlier entry, so every key maps to its
// latest after value. For example, rows "5" and then "7" for one key leave "7".
QHash<QString, QString> TStore::LastJournaled(qint64 visit)
{
    return guarded([&] {
        QHash<QString, QString> last;
        TSqlStatement query = db_->Prepare("SELECT key, after FROM changes WHERE visit_id = ? ORDER BY id");
        query.Bind(1, visit);
        while (query.Step())
            last.insert(query.Text(0), query.Text(1));
        return last;
    });
}

// Records a value sent and awaiting an answer, returning its row id. The port is copied from the
// visit row through INSERT ... SELECT, so a visit id with no row inserts nothing. The eight plain
// placeholders are numbered 1 to 8 in order, and ?1 in the WHERE clause reuses the visit id. The
// time is the current local time with its offset.
qint64 TStore::AddSend(qint64 visit, const QString &key, qint32 sent, bool beforeKnown, qint32 before,
                       const QString &source, const QString &asked)
{
    return guarded([&] {
        checkStillThere();
        const QDateTime now = QDateTime::currentDateTime();
        TSqlStatement &insert = statement(
            "INSERT INTO sends(visit_id, key, value_sent, before_raw, source, port, sent_utc, offset_min, state, asked) "
            "SELECT ?, ?, ?, ?, ?, port, ?, ?, 'awaiting', ? FROM visits WHERE id = ?1");
        insert.Bind(1, visit).Bind(2, key).Bind(3, sent);
        if (beforeKnown)
            insert.Bind(4, before);
        else
            insert.BindNull(4);
        insert.Bind(5, source).Bind(6, utcSeconds(now)).Bind(7, offsetMinutes(now));
        // An empty asked text is stored as NULL; Awaiting and changeQuery turn it back into an
        // empty string.
        if (asked.isEmpty())
            insert.BindNull(8);
        else
            insert.Bind(8, StoredText(asked));
        insert.Step();
        insert.Reset();
        return db_->LastId();
    });
}

// Sets a send to confirmed or not_taken. When a change is given, it is added and linked to the
// send within the same transaction, so the state and the change are kept or lost together.
void TStore::SettleSend(qint64 send, bool taken, const TChange *change, qint64 visit)
{
    guarded([&] {
        TSqlite::TTransaction transaction(*db_);
        TSqlStatement &update = statement("UPDATE sends SET state = ? WHERE id = ?");
        update.Bind(1, taken ? QStringLiteral("confirmed") : QStringLiteral("not_taken")).Bind(2, send).Step();
        update.Reset();
        if (change) {
            AddChange(*change, visit);
            TSqlStatement &link = statement("UPDATE changes SET send_id = ? WHERE id = ?");
            // LastId here is the row AddChange just inserted, since nothing else is inserted in
            // between.
            link.Bind(1, send).Bind(2, db_->LastId()).Step();
            link.Reset();
        }
        transaction.Commit();
    });
}

// Lists every send still awaiting an answer on any visit to the controller, oldest first.
// BeforeKnown is false where before_raw is NULL.
QList<TStoredSend> TStore::Awaiting(qint64 controller)
{
    return guarded([&] {
        QList<TStoredSend> sends;
        TSqlStatement query = db_->Prepare(
            "SELECT s.id, s.visit_id, s.key, s.value_sent, s.before_raw, s.source, coalesce(s.asked, '') FROM sends s "
            "JOIN visits v ON v.id = s.visit_id WHERE s.state = 'awaiting' AND v.controller_id = ? ORDER BY s.id");
        query.Bind(1, controller);
        while (query.Step()) {
            TStoredSend send;
            send.Id = query.Int(0);
            send.VisitId = query.Int(1);
            send.Key = query.Text(2);
            send.Sent = qint32(query.Int(3));
            send.BeforeKnown = !query.IsNull(4);
            send.Before = qint32(query.Int(4));
            send.Source = query.Text(5);
            send.Asked = query.Text(6);
            sends.append(send);
        }
        return sends;
    });
}

// Adds a change row. A visit of 0 stores NULL, and every text goes through StoredText before it is
// bound.
void TStore::AddChange(const TChange &change, qint64 visit)
{
    guarded([&] {
        checkStillThere();
        TSqlStatement &insert = statement(
            "INSERT INTO changes(visit_id, at_utc, offset_min, port, version, key, before, after, source, note) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (visit)
            insert.Bind(1, visit);
        else
            insert.BindNull(1);
        insert.Bind(2, utcSeconds(change.When))
            .Bind(3, offsetMinutes(change.When))
            .Bind(4, StoredText(change.Port))
            .Bind(5, StoredText(change.Version))
            .Bind(6, StoredText(change.Key))
            .Bind(7, StoredText(change.Before))
            .Bind(8, StoredText(change.After))
            .Bind(9, StoredText(change.Source))
            .Bind(10, StoredText(change.Note))
            .Step();
        insert.Reset();
    });
}

namespace {

// The changes with their visits' site and installer; index names the index
// to find them by, where one must be.
QByteArray changeQuery(const char *rest, const char *index = "")
{
    return QByteArray("SELECT c.at_utc, c.offset_min, c.port, c.version, c.key, c.before, c.after, c.source, c.note, "
                      "coalesce(c.visit_id, 0), coalesce(s.name, ''), coalesce(v.installer, ''), "
                      "coalesce(w.asked, '') FROM changes c ")
           + index
           + " LEFT JOIN visits v ON v.id = c.visit_id LEFT JOIN sites s ON s.id = v.site_id "
             "LEFT JOIN sends w ON w.id = c.send_id "
           + rest;
}

} // namespace

// Reads a row of changeQuery by column position, turning the stored UTC seconds and offset back
// into the time as it was shown.
TChange TStore::changeOf(const TSqlStatement &row) const
{
    TChange change;
    change.When = localAt(row.Int(0), int(row.Int(1)));
    change.Port = row.Text(2);
    change.Version = row.Text(3);
    change.Key = row.Text(4);
    change.Before = row.Text(5);
    change.After = row.Text(6);
    change.Source = row.Text(7);
    change.Note = row.Text(8);
    change.Visit = row.Int(9);
    change.Site = row.Text(10);
    change.Installer = row.Text(11);
    change.Asked = row.Text(12);
    return change;
}

QList<TChange> TStore::Changes(qint64 visit)
{
    return guarded([&] {
        QList<TChange> changes;
        TSqlStatement query = db_->Prepare(changeQuery("WHERE c.visit_id = ? ORDER BY c.id").constData());
        query.Bind(1, visit);
        while (query.Step())
            changes.append(changeOf(query));
        return changes;
    });
}

// Calls visit once per change in id order while the query is still stepping. An invalid from means
// every change; otherwise only changes from that instant on.
void TStore::ForEachChange(const QDateTime &from, const std::function<void(const TChange &)> &visit)
{
    guarded([&] {
        // The index finds the day's few rows; without it SQLite walks every row in id order.
        TSqlStatement query = db_->Prepare(from.isValid() ? changeQuery("WHERE c.at_utc >= ? ORDER BY c.id",
                                                                        "INDEXED BY changes_at")
                                                                  .constData()
                                                          : changeQuery("ORDER BY c.id").constData());
        if (from.isValid())
            query.Bind(1, utcSeconds(from));
        while (query.Step())
            visit(changeOf(query));
    });
}

// Only the file name is stored, and INSERT OR REPLACE on the unique path column replaces an
// earlier row with the same name. 0 for controller or visit is stored as NULL.
void TStore::AddCopy(const QString &path, qint64 controller, qint64 visit, const QDateTime &made)
{
    guarded([&] {
        TSqlStatement insert =
            db_->Prepare("INSERT OR REPLACE INTO copies(controller_id, visit_id, path, made_utc) VALUES(?, ?, ?, ?)");
        if (controller)
            insert.Bind(1, controller);
        else
            insert.BindNull(1);
        if (visit)
            insert.Bind(2, visit);
        else
            insert.BindNull(2);
        insert.Bind(3, QFileInfo(path).fileName()).Bind(4, utcSeconds(made)).Step();
    });
}

// Looks up a copy by file name alone. Returns 0 when no row exists or its controller is NULL.
qint64 TStore::CopyController(const QString &path)
{
    return guarded([&] {
        TSqlStatement query = db_->Prepare("SELECT coalesce(controller_id, 0) FROM copies WHERE path = ?");
        query.Bind(1, QFileInfo(path).fileName());
        return query.Step() ? query.Int(0) : qint64(0);
    });
}

// A negative afterId gives the whole file: byte order mark, header line, then every change.
// Otherwise only changes with a higher id, e.g. 40 gives rows 41 and up. qMax turns -1 into 0 so
// the query still starts at the first row.
QByteArray TStore::exportBytes(qint64 afterId)
{
    // The whole file, mark and header first, where no rows went before.
    QByteArray bytes = afterId < 0 ? ByteOrderMark + ChangeExportHeader().toUtf8() + '\n' : QByteArray();
    TSqlStatement query = db_->Prepare(changeQuery("WHERE c.id > ? ORDER BY c.id").constData());
    query.Bind(1, qMax(afterId, qint64(0)));
    while (query.Step())
        bytes += ChangeExportLine(changeOf(query)).toUtf8() + '\n';
    return bytes;
}

// Brings the export file in the data folder up to date. The meta rows export_id, export_size and
// export_modified record the last exported change and the file as it was left. On any failure the
// meta rows are unchanged, so the next call tries again, and errors come back as an outcome rather
// than an exception.
TOutcome TStore::Export()
{
    const QString path = ExportPath();
    const auto failed = [&path](const QString &why) {
        return TOutcome::Failed(QStringLiteral("%1 kunde inte skrivas (%2). Historiken är sparad; kopian görs "
                                               "på nytt vid nästa kommando.")
                                    .arg(QDir::toNativeSeparators(path), why));
    };
    try {
        return guarded([&]() -> TOutcome {
            const QString notAFile = NotARegularFile(path);
            if (!notAFile.isEmpty())
                return failed(notAFile);
            // Only the rows since the last export are added, as long as the
            // file is as Torvix left it; else it is made again whole.
            qint64 lastId = 0;
            qint64 size = -1;
            qint64 modified = -1;
            TSqlStatement meta = db_->Prepare("SELECT key, value FROM meta WHERE key LIKE 'export_%'");
            while (meta.Step()) {
                if (meta.Text(0) == u"export_id")
                    lastId = meta.Text(1).toLongLong();
                else if (meta.Text(0) == u"export_size")
                    size = meta.Text(1).toLongLong();
                else if (meta.Text(0) == u"export_modified")
                    modified = meta.Text(1).toLongLong();
            }
            const QFileInfo info(path);
            // Appends only when the file exists with exactly the recorded size and modification
            // time in milliseconds, and is not empty. For example, a file edited by hand to
            // another size is written again whole.
            const bool append = info.exists() && info.size() == size
                                && info.lastModified().toMSecsSinceEpoch() == modified && size > 0;
            if (!append)
                lastId = 0;
            TSqlStatement maxId = db_->Prepare("SELECT coalesce(max(id), 0) FROM changes");
            maxId.Step();
            const qint64 newest = maxId.Int(0);
            // Nothing new since the last export: the file stays as it is.
            if (append && newest == lastId)
                return {};
            const QByteArray bytes = exportBytes(append ? lastId : -1);
            QString why;
            if (append) {
                QFile file(path);
                if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
                    return failed(file.errorString());
            } else if (!WriteFileSafely(path, bytes, why)) {
                return failed(why);
            }
            // The size and time are read after writing, so the next call compares against the file
            // as this call left it.
            const QFileInfo written(path);
            TSqlite::TTransaction transaction(*db_);
            TSqlStatement set = db_->Prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
            set.Bind(1, QStringLiteral("export_id")).Bind(2, QString::number(newest)).Step();
            set.Reset();
            set.Bind(1, QStringLiteral("export_size")).Bind(2, QString::number(written.size())).Step();
            set.Reset();
            set.Bind(1, QStringLiteral("export_modified"))
                .Bind(2, QString::number(written.lastModified().toMSecsSinceEpoch()))
                .Step();
            transaction.Commit();
            return {};
        });
    } catch (const EStoreError &error) {
        // guarded's errors, a closed store included, get the same message as a failed write.
        return failed(error.Message());
    }
}

// Writes every change to the given path in one go. The export meta rows are not touched, so the
// regular export is unaffected.
TOutcome TStore::ExportTo(const QString &path)
{
    try {
        return guarded([&]() -> TOutcome {
            QString why;
            if (!WriteFileSafely(path, exportBytes(-1), why))
                return TOutcome::Failed(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), why));
            return {};
        });
    } catch (const EStoreError &error) {
        return TOutcome::Failed(error.Message());
    }
}

// Opens a store of its own and collects every change into the result. An error from Open or from
// reading is returned in Error, with the changes read up to that point.
TChangesRead ReadChanges()
{
    TChangesRead read;
    TStore store;
    read.Error = store.Open().Error;
    if (!read.Ok())
        return read;
    try {
        store.ForEachChange(QDateTime(), [&read](const TChange &change) { read.Changes.append(change); });
    } catch (const EStoreError &error) {
        read.Error = error.Message();
    }
    return read;
}
