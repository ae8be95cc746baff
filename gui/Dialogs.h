#pragma once

#include <QString>

#include <functional>

class QWidget;

// A file dialog with a filter in the form "Name|*.ext[|Name|*.ext...]".
class TFileDialog
{
public:
    virtual ~TFileDialog() = default;

    QString Filter;
    QString FileName;
    // The folder the dialog opens in when FileName names none and it has
    // no remembered folder.
    QString InitialDir;
    // The dialog's name in the settings: when set, the dialog opens in the
    // folder of its last choice, in this run or an earlier one.
    QString SettingsKey;
    // The caption, saying what the chosen file is for ("Spara parametrar").
    QString Title;

    // The folder the dialog opens in when FileName names none: the one last
    // used, else InitialDir, else the user's documents folder (never the
    // program's own, where files are lost on uninstall).
    QString StartFolder() const;

    // Modal; true when the user chose a file (its full path is in FileName).
    bool Execute(QWidget *parent = nullptr);

    // Stands in for the dialog, so that tests can choose or cancel.
    std::function<bool(TFileDialog &)> ExecuteHook;

    // "Name|*.ext" as Qt's "Name (*.ext)" filters; a name that ends with its
    // patterns in brackets already ("Parameterfil(*.Txt)") stays as it is.
    static QStringList QtFilters(const QString &filter);

protected:
    virtual bool Saving() const = 0;
    // Appended to a typed name that has no extension; empty: nothing.
    virtual QString Extension() const { return QString(); }

private:
    bool ask(QWidget *parent);
};

// Opens a file; a typed name of a file that does not exist is accepted.
class TOpenDialog : public TFileDialog
{
protected:
    bool Saving() const override { return false; }
};

// Chooses where to save; asks before an existing file is replaced.
class TSaveDialog : public TFileDialog
{
public:
    // ".Txt" or "*.txt": added to a name typed without an extension.
    QString DefaultExt;

protected:
    bool Saving() const override { return true; }
    QString Extension() const override;
};
