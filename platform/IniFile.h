#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// One key=value line of a section.
struct TIniEntry
{
    QString Key;   // as written, the blanks around it removed
    QString Value; // as the lookups give it
};

// Read-only INI file. The whole file is read once, when the reader is made;
// nothing is ever written back.
//
// The text is Windows-1252, unless it starts with a byte-order mark (UTF-8
// or UTF-16 in either byte order, as Windows editors save) or is valid UTF-8
// as a whole. Lines end at CR LF,
// LF or a lone CR. Lines are "[Section]" headers and "key=value" pairs; lines
// starting with ';' and lines without '=' are ignored. Section and key names
// match without regard to case. A value has the blanks (spaces and tabs)
// around it removed and, when it is enclosed in one pair of matching single or
// double quotes, loses them; any other character stays, control characters
// included. When a key occurs more than once in a section, the first
// occurrence counts for the lookups, and Entries shows them all; a section
// that occurs again continues the first one.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    // The contents of a file already read by the caller.
    TIniFile(const QString &fileName, const QByteArray &contents);

    // Bytes as text, by the rule above.
    static QString DecodeText(const QByteArray &bytes);

    // One line by the rules above: a section's header (its name), a
    // key=value pair, or anything else (a comment, a blank line).
    struct TLine
    {
        enum Kind : quint8 { Other, Header, Pair } Kind = Other;
        QString Name;  // the section's name, or the key as written
        QString Value; // a pair's value as the lookups give it
    };
    static TLine ReadLine(const QString &line);

    const QString &FileName() const { return fileName_; }
    // True when a file of that name exists.
    bool Exists() const { return exists_; }
    // True when the file existed and could be read.
    bool IsReadable() const { return readable_; }

    // True when the key is listed in the section, whatever its value.
    bool ValueExists(const QString &section, const QString &key) const;
    // The value text of a listed key, possibly empty; false when not listed.
    bool TryReadValue(const QString &section, const QString &key, QString &value) const;

    // Every key=value line of the section in file order, repeated keys
    // included; empty for a section the file does not have.
    QList<TIniEntry> Entries(const QString &section) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // The default for an absent or empty value, or one that is not a decimal
    // number in the user's locale.
    double ReadFloat(const QString &section, const QString &key, double def) const;
    // The default for an absent or empty value, or one that is not an integer.
    qint32 ReadInteger(const QString &section, const QString &key, qint32 def) const;

private:
    void Parse(const QString &text);

    QString fileName_;
    bool exists_ = false;
    bool readable_ = false;
    struct Section
    {
        QList<TIniEntry> entries;
        // Case-folded key -> index of its first entry.
        QHash<QString, qsizetype> first;
    };
    // By case-folded name.
    QHash<QString, Section> sections_;
};
