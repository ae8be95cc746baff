#pragma once

#include "ParameterFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A parameter file as an editor holds it: every line as the file has it
// (comments, other sections, their order, the encoding and the line ends),
// with the lines of section "Parametrar" that name a key. Changing a key
// touches that key's lines alone; a key the file did not name goes at the
// end of the section. What the import makes of the text is always
// CheckParameterText's: the document only finds and changes lines.
class TParameterDocument
{
public:
    enum class TEncoding : quint8 { Win1252, Utf8, Utf8Mark, Utf16LEMark, Utf16BEMark };

    // A new file: nothing in it yet; it is written in Windows-1252 with CR LF.
    TParameterDocument() = default;
    // The bytes read as the import reads them.
    static TParameterDocument FromBytes(const QByteArray &bytes);

    // True when section "Parametrar" names the key (any letter case).
    bool Has(const QString &key) const;
    // The value as the import takes it from the key's first line; empty
    // when the file does not name the key.
    QString Text(const QString &key) const;
    // The key's first line made "Key=text" (the key spelt as the file
    // spells it), its other lines removed; a key not named is added.
    void Set(const QString &key, const QString &text);
    // Every line of the key.
    void Remove(const QString &key);
    // The lines of a key given as written (an unknown key) renamed to key;
    // where key has lines of its own, those go and the renamed line stays.
    void Rename(const QString &from, const QString &key);

    QByteArray ToBytes() const;
    // What the import makes of the document saved at path.
    TParameterFileResult Check(const QString &path) const { return CheckParameterText(path, ToBytes()); }
    TEncoding Encoding() const { return encoding_; }

private:
    struct TLine
    {
        QString Text;
        QString End; // the line's own end; empty for a last line without one
    };
    // The lines of section "Parametrar" that name the key, in file order.
    QList<qsizetype> linesOf(const QString &key) const;
    // Where a key the file does not name goes; adds the section if needed.
    qsizetype placeForNewKey();

    QList<TLine> lines_;
    QString lineEnd_ = QStringLiteral("\r\n");
    TEncoding encoding_ = TEncoding::Win1252;
};

// What the window says of a key besides its label: the unit ("s", "°C"),
// the short line on what the value does where the window has one
// ("Startdos Skruv/rotor"), and the controller's step ("0,065536 s", "1").
QString KeyUnit(const TParameterKey &key);
QString KeyDescription(const TParameterKey &key);
QString KeyStep(const TParameterKey &key);

// What the controller will store for a key's value as written, as the window
// shows it ("29,95 s"); where a time is cut to the controller's step, the
// written value first ("30 → 29,95 s").
QString StoredValueText(const TParameterKey &key, const QString &text, qint32 raw);
