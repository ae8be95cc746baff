#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtGlobal>

// The controller's side of the line: the program's points and how it
// answers a frame, with the faults a test may ask for. Knows nothing of
// devices.
class Controller
{
public:
    enum class Kind { Byte, Word, Text };

    struct Point
    {
        char code;
        Kind kind;
        quint16 value;
        QByteArray text;
    };

    struct Faults
    {
        bool silent = false;
        int stopAfter = -1; // answers this many frames, then none; -1: no limit
        bool wrongCode = false;
        bool noise = false;
        bool noiseAfter = false; // noise after a reply's carriage return, in the same burst
        QSet<char> badHex;
        QSet<char> crOnly;
        QSet<char> crOnlyWrites; // writes answered by the carriage return alone
        QSet<char> emptyReply;
        QSet<char> codeOnly; // the code with no value after it
        QSet<char> noEnd;    // the reply without its carriage return
        QSet<char> ignore;
        QSet<char> readOnly; // writes answered but not stored
        QSet<char> echoOnly; // writes answered with the value sent, which is not stored
        // Another device on the line: every frame answered with these bytes.
        QByteArray foreign;
        // Of the answers, every Nth is lost, cut short, or sent late; 0: none.
        int dropEvery = 0;
        int cutEvery = 0;
        int lateEvery = 0;
        // A reply of this point sent just before the answer to the first
        // request, as a command stopped in the middle of its pass leaves it
        // on the line; 0: none.
        char stray = 0;
        // Only the answers to these codes wait for the reply delay; empty: all do.
        QSet<char> slow;
    };

    struct Answer
    {
        bool send = false;
        QByteArray bytes;  // what goes on the line, noise included
        QByteArray reason; // why nothing is sent
        bool late = false; // to be sent after the line's second is over
        bool delayed = true; // waits for the reply delay
    };

    Controller();

    const Point *find(char code) const;
    bool setValue(char code, quint16 value);
    bool setText(char code, const QByteArray &text);
    // The point's reply as it goes on the line: space, code, value, carriage return.
    QByteArray reply(const Point &point) const;

    // One received frame: the bytes since the previous carriage return, the
    // carriage return included.
    Answer handle(const QByteArray &frame);

    Faults faults;

    static const QByteArray Noise;

private:
    Point *findPoint(char code);
    const Point &nextPoint(const Point &point) const;
    static QByteArray payload(const Point &point);
    static QByteArray badPayload(const Point &point);

    QList<Point> points_;
    int answered_ = 0;
    bool straySent_ = false;
};
