#pragma once

#include <QString>

#include <array>

class QLineEdit;
class TLed;
class TSmBit;
class TSmIO;

// The window's controls bound to the points: a box shows its point's value
// and, when the user leaves it for another control or presses Enter in it,
// hands its text back to the point; an LED shows its bit.
void BindBox(TSmIO &point, QLineEdit &box);
void BindLed(TSmBit &bit, TLed &led);

// The window's value box of a point by the name its form gives it (from the
// point table), or nullptr for the alarm mask, which the LEDs show.
const char *BoxName(const QString &pointTitle);
// The LEDs of the alarm bits 0 to 7, by their names in the form.
const std::array<const char *, 8> &LarmLedNames();
