#pragma once

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class TSaveDialog;
class TTrafficLog;
struct TTrafficEntry;

// The traffic window: every frame of the run that went over the line, with
// time and direction, and a command to save them to a text file. Follows the
// log only while it is shown.
class TFormTraffic : public QWidget
{
    Q_OBJECT
public:
    TFormTraffic(TTrafficLog &log, QWidget *parent = nullptr);
    ~TFormTraffic() override;

    QPlainTextEdit *Lines() const { return lines_; }
    QPushButton *SaveButton() const { return saveButton_; }
    std::unique_ptr<TSaveDialog> SaveDialog1;

    // Asks for a file and writes the log to it; false when the user cancelled
    // or the file could not be written (the user has been told).
    bool Save();
    // What Save writes: a heading and one line per entry.
    QString FileText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refill();
    void append(const TTrafficEntry &entry);

    TTrafficLog &log_;
    QPlainTextEdit *lines_;
    QPushButton *saveButton_;
};
