#pragma once

#include "ParameterDocument.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TSaveDialog;

// One parameter file, edited without a controller: every key under the
// window's labels, each checked as it is typed with the import's own check;
// saving keeps the rest of the file as it was. Sending is the main window's
// comparison: the editor hands over what it shows, and has no road of its
// own to the controller.
class TParameterEditor : public QDialog
{
    Q_OBJECT
public:
    // path empty: a file not saved yet, whose changes the journal names by
    // unsavedSource ("Ändra värden").
    TParameterEditor(const TParameterDocument &document, const QString &path, const QString &unsavedSource,
                     QWidget *parent = nullptr);
    ~TParameterEditor() override;

    // The values the controller confirmed in this run, by key; empty when
    // it has not been read. Asked each time the marks are shown.
    std::function<QHash<QString, qint32>()> ControllerValues;
    // Sends what the editor shows: the file as the import reads it, and the
    // source the journal names.
    std::function<void(const TParameterFileResult &file, const QString &source)> OnSend;
    // The dialog that chooses where to save; tests answer it.
    std::unique_ptr<TSaveDialog> SaveDialog;

    // What the editor shows, as a file: the text saving would write.
    QByteArray Bytes() const;
    QString Path() const { return path_; }
    // A value differs from the file as opened (or last saved).
    bool Modified() const;

    QLineEdit *ValueBox(const QString &key) const;
    QCheckBox *AlarmBox(int bit) const;
    QPushButton *SaveButton() const { return save_; }
    QPushButton *SendButton() const { return send_; }
    // The row's note: what is wrong with its value in the import's words.
    QString Problem(const QString &key) const;
    // What the controller will store for the key's value ("30 → 29,95 s").
    QString Stored(const QString &key) const;
    // The file's state in words: accepted, or why not.
    QString FileState() const;
    // The unknown keys' rows: rename to the suggested key, or remove.
    QPushButton *RenameButton(const QString &unknown) const;
    QPushButton *RemoveButton(const QString &unknown) const;

    // Saves to the file's path, or asks for one; true when saved.
    bool Save();
    bool SaveAs();
    void Send();
    // Marks differences from the controller anew (after a read or a send).
    void ShowControllerMarks();

    static QString LeftOutText() { return QStringLiteral("inte med i filen"); }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // A value box or an alarm gaining the focus shows its key's details.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TRow
    {
        const TParameterKey *Key = nullptr;
        QLabel *Label = nullptr;
        QLineEdit *Box = nullptr;
        QLabel *StoredLabel = nullptr;
        QLabel *Mark = nullptr;
        QString Problem;
        bool Touched = false;
    };
    struct TUnknownRow
    {
        QString Key;
        QString Suggestion;
        QLabel *Label = nullptr;
        QPushButton *Rename = nullptr;
        QPushButton *Remove = nullptr;
    };

    void build();
    void addRow(QGridLayout *grid, int &line, const TParameterKey &key);
    // A group's underlined title, which gets a star while the group holds a change.
    void addHeading(QGridLayout *grid, int &line, const QString &title);
    void addAlarms(QGridLayout *grid, int &line);
    void buildUnknown(QGridLayout *grid, int &line);
    void load();
    void edited(TRow &row);
    void alarmToggled();
    void showAlarms();
    void rename(const QString &unknown);
    void removeUnknown(const QString &unknown);
    // The document as the editor shows it: the file as opened, with the
    // unknown keys' fate and every changed value.
    TParameterDocument current() const;
    void refresh();
    void showDetail(const TRow &row);
    TRow *rowOf(const QString &key);
    const TRow *rowOf(const QString &key) const;
    QString source() const;
    // False, after saying why, when the values shown cannot be used.
    bool usable(const QString &doing);
    bool writeTo(const QString &path);
    // With changes not saved: asks to save, throw away or stay.
    bool mayClose();
    void updateTitle();

    TParameterDocument opened_;
    // The unknown keys' fate: renamed to a key, or removed (empty).
    QList<QPair<QString, QString>> unknownFate_;
    QString path_;
    QString unsavedSource_;
    QList<TRow> rows_;
    QList<TUnknownRow> unknown_;
    QList<QCheckBox *> alarms_;
    QHash<QString, QLabel *> groupTitles_;
    QHash<QString, QString> groupOf_;
    QLabel *fileLabel_ = nullptr;
    QLabel *state_ = nullptr;
    QLabel *detail_ = nullptr;
    QLabel *unknownTitle_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *saveAs_ = nullptr;
    QPushButton *send_ = nullptr;
    QPushButton *close_ = nullptr;
    bool closing_ = false;
};
