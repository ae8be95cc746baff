#pragma once

class QLineEdit;
class TLed;
class TSmBit;
class TSmIO;

// The window's controls bound to the points: a box shows its point's value
// and, when the user leaves it for another control or presses Enter in it,
// hands its text back to the point; an LED shows its bit.
void BindBox(TSmIO &point, QLineEdit &box);
void BindLed(TSmBit &bit, TLed &led);
