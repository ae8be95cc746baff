#pragma once

#include "LineCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;

// What a check of the line found: in a sentence, what it rests on, and what
// to do; from here the other ports can be searched and the traffic looked at.
class TLineCheckDialog : public QDialog
{
    Q_OBJECT
public:
    // What exec returns besides Rejected (closed).
    enum TChoice { SearchPorts = 2, ShowTraffic = 3 };

    // With searchPorts the dialog offers to search the other ports.
    TLineCheckDialog(const TLineCheck &check, bool searchPorts, QWidget *parent = nullptr);

    const TLineCheck &Check() const { return check_; }
    QLabel *Summary() const { return summary_; }
    QLabel *Evidence() const { return evidence_; }
    QLabel *Advice() const { return advice_; }
    // Null when not offered.
    QPushButton *SearchButton() const { return search_; }
    QPushButton *TrafficButton() const { return traffic_; }
    QPushButton *CloseButton() const { return close_; }

private:
    TLineCheck check_;
    QLabel *summary_;
    QLabel *evidence_;
    QLabel *advice_;
    QPushButton *search_ = nullptr;
    QPushButton *traffic_;
    QPushButton *close_;
};
