#include "PointBinding.h"

#include "Application.h"
#include "Led.h"
#include "PointTable.h"
#include "SmIO.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Reads a box back into its point; lives as long as the box.
class TBoxReader : public QObject
{
public:
    TBoxReader(TSmIO &point, QLineEdit &box) : QObject(&box), point_(&point), box_(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &box_ || !point_)
            return false;
        if (event->type() == QEvent::FocusOut) {
            // Only a move to another control counts as leaving the box,
            // not the window losing the focus (to a message box, say).
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                RunHandler([&] { point_->EditExit(box_.text()); });
        } else if (event->type() == QEvent::KeyPress) {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            // The main Enter and the keypad's alike.
            if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
                quint16 key = 13;
                RunHandler([&] { point_->EditKeyDown(box_.text(), key, keyEvent->modifiers()); });
            }
        }
        return false;
    }

private:
    QPointer<TSmIO> point_;
    QLineEdit &box_;
};

} // namespace

const char *BoxName(const QString &pointTitle)
{
    const TPointRow *row = PointRowOf(pointTitle);
    return row ? row->Box : nullptr;
}

const std::array<const char *, 8> &LarmLedNames()
{
    static const std::array<const char *, 8> names{
        {"Led30", "Led31", "Led32", "Led33", "Led34", "Led35", "Led36", "Led37"}};
    return names;
}

void BindBox(TSmIO &point, QLineEdit &box)
{
    QObject::connect(&point, &TSmIO::Displayed, &box, Guarded([&box](const QString &text) { box.setText(text); }));
    box.installEventFilter(new TBoxReader(point, box));
}

void BindLed(TSmBit &bit, TLed &led)
{
    // Its clicks are the window's to pass on, only while the mask is known.
    QObject::connect(&bit, &TSmBit::Shown, &led, Guarded([&led](bool on) { led.SetOn(on); }));
}
