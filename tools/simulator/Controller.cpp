#include "Controller.h"

#include "PointTable.h"

#include <cctype>

// Line noise holds neither a space nor a carriage return, or it would be a
// frame boundary rather than noise.
const QByteArray Controller::Noise = QByteArray("AB\xC4\x07", 4);

Controller::Controller()
{
    // The program's own points, as a controller leaves the factory.
    for (const TPointRow &row : PointRows) {
        if (row.Type == sString) {
            // A space would restart the reply on the program's side.
            points_.append({row.MsgCode, Kind::Text, 0, QByteArray("Kalo40-v2.3")});
        } else {
            points_.append({row.MsgCode, row.Type == sByte ? Kind::Byte : Kind::Word, row.Factory, {}});
        }
    }
}

Controller::Point *Controller::findPoint(char code)
{
    for (Point &point : points_) {
        if (point.code == code)
            return &point;
    }
    return nullptr;
}

const Controller::Point *Controller::find(char code) const
{
    for (const Point &point : points_) {
        if (point.code == code)
            return &point;
    }
    return nullptr;
}

bool Controller::setValue(char code, quint16 value)
{
    Point *point = findPoint(code);
    if (!point || point->kind == Kind::Text)
        return false;
    point->value = value;
    return true;
}

bool Controller::setText(char code, const QByteArray &text)
{
    Point *point = findPoint(code);
    if (!point || point->kind != Kind::Text)
        return false;
    point->text = text;
    return true;
}

const Controller::Point &Controller::nextPoint(const Point &point) const
{
    const qsizetype at = &point - points_.constData();
    return points_.at((at + 1) % points_.size());
}

QByteArray Controller::payload(const Point &point)
{
    switch (point.kind) {
    case Kind::Byte:
        // A byte point keeps whatever the program wrote, up to 16 bits.
        return QByteArray::number(point.value, 16).toUpper().rightJustified(2, '0');
    case Kind::Word:
        return QByteArray::number(point.value, 16).toUpper().rightJustified(4, '0');
    case Kind::Text:
        return point.text;
    }
    return {};
}

QByteArray Controller::reply(const Point &point) const
{
    return QByteArray(" ") + point.code + payload(point) + '\r';
}

QByteArray Controller::badPayload(const Point &point)
{
    switch (point.kind) {
    case Kind::Byte:
        return "0G";
    case Kind::Word:
        return "00G1";
    case Kind::Text:
        return point.text;
    }
    return {};
}

Controller::Answer Controller::handle(const QByteArray &frame)
{
    Answer answer;
    if (!faults.foreign.isEmpty()) {
        answer.send = true;
        answer.bytes = faults.foreign;
        return answer;
    }
    // Like the program's receiver, the controller starts a frame afresh at
    // every space.
    const qsizetype start = frame.lastIndexOf(' ');
    if (start < 0 || !frame.endsWith('\r')) {
        answer.reason = "no frame start";
        return answer;
    }
    const QByteArray body = frame.mid(start + 1, frame.size() - start - 2);
    if (body.size() < 2) {
        answer.reason = "too short";
        return answer;
    }
    const char operation = body.at(0);
    const char code = body.at(1);
    Point *point = findPoint(code);
    if (!point) {
        answer.reason = "unknown code";
        return answer;
    }

    bool validWrite = false;
    quint16 written = 0;
    if (operation == 'W' && point->kind != Kind::Text && body.size() >= 3 && body.size() <= 6) {
        const uint number = body.mid(2).toUInt(&validWrite, 16);
        written = quint16(number);
        // toUInt takes a sign or a 0x prefix that no controller would.
        for (char digit : body.mid(2))
            validWrite = validWrite && std::isxdigit(static_cast<unsigned char>(digit));
    }
    if (!(operation == 'R' && body.size() == 2) && !validWrite) {
        answer.reason = "malformed frame";
        return answer;
    }

    // A dead line hears nothing: no value is stored either.
    if (faults.silent) {
        answer.reason = "silent";
        return answer;
    }
    if (faults.stopAfter >= 0 && answered_ >= faults.stopAfter) {
        answer.reason = "stopped";
        return answer;
    }
    if (faults.ignore.contains(code)) {
        answer.reason = "ignored code";
        return answer;
    }

    // A read-only point answers with the value it keeps; an echoing one
    // answers with the value sent and then keeps its own.
    const quint16 held = point->value;
    if (validWrite && !faults.readOnly.contains(code))
        point->value = written;
    ++answered_;
    answer.send = true;
    answer.delayed = faults.slow.isEmpty() || faults.slow.contains(code);
    if (faults.crOnly.contains(code) || (validWrite && faults.crOnlyWrites.contains(code))) {
        answer.bytes = "\r";
    } else if (faults.emptyReply.contains(code)) {
        answer.bytes = " \r";
    } else if (faults.codeOnly.contains(code)) {
        answer.bytes = QByteArray(" ") + code + '\r';
    } else {
        const Point &replying = faults.wrongCode ? nextPoint(*point) : *point;
        answer.bytes = QByteArray(" ") + replying.code
                       + (faults.badHex.contains(code) ? badPayload(replying) : payload(replying)) + '\r';
    }
    if (validWrite && faults.echoOnly.contains(code))
        point->value = held;
    if (faults.noEnd.contains(code))
        answer.bytes.chop(1);
    if (faults.noise)
        answer.bytes.prepend(Noise);
    if (faults.noiseAfter)
        answer.bytes.append(Noise);
    if (faults.stray != 0 && !straySent_) {
        straySent_ = true;
        answer.bytes.prepend(reply(*findPoint(faults.stray)));
    }
    const auto every = [this](int n) { return n > 0 && answered_ % n == 0; };
    if (every(faults.dropEvery)) {
        answer.send = false;
        answer.bytes.clear();
        answer.reason = "dropped";
    } else if (every(faults.cutEvery)) {
        // The line took the rest: a start, the code, a byte of the value, noise.
        answer.bytes = answer.bytes.left(answer.bytes.indexOf(' ') + 3) + Noise.right(2);
    } else if (every(faults.lateEvery)) {
        answer.late = true;
    }
    return answer;
}
