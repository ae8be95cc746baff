#pragma once

#include <QLabel>

class QStatusBar;

// A label of the status bar that never widens the window: a text longer
// than the room it has is cut with an ellipsis, and the whole of it shows
// in the label's tooltip.
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Where the text is cut: a path keeps its both ends with Qt::ElideMiddle.
    Qt::TextElideMode ElideMode = Qt::ElideRight;

    QSize minimumSizeHint() const override;
    // The text as drawn in the width the label has now.
    QString ShownText() const;
    // The tooltip: the whole text where it is cut, else the label's own.
    QString FullToolTip() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

// The bar's passing messages as well: one too long is cut with an
// ellipsis, and the bar's tooltip holds the whole of it while it shows.
void ElideStatusMessages(QStatusBar *bar);
