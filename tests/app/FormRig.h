#pragma once

// The real window, with its message boxes, file dialog and port chooser
// answered by the test, talking to the controller simulator over a
// pseudo-terminal.

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "ParamMain.h"
#include "ParameterFile.h"
#include "SimulatorProcess.h"
#include "SimulatorWrites.h"
#include "SmIOList.h"
#include "TestFiles.h"
#include "ui_ParamMain.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct Shown
{
    TMessageKind kind;
    QString text;
};

struct Asked
{
    QString text;
    QStringList buttons;
};

class FormRig
{
public:
    FormRig()
    {
        // Every handler must catch at its edge; the last resort warns when one did not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected question")));
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        SetMessageSink([this](TMessageKind kind, const QString &text) { shown.append({kind, text}); });
        // A question the test did not answer fails it with its text.
        SetQuestionSink([this](const QString &text, const QStringList &buttons, int defaultButton) {
            asked.append({text, buttons});
            if (!answer.isEmpty())
                return int(buttons.indexOf(answer));
            if (answerIndex >= 0)
                return answerIndex;
            qWarning("unexpected question: %s", qPrintable(text));
            return defaultButton;
        });
        form = std::make_unique<TFormMain>();
        form->show();
    }
    ~FormRig()
    {
        form.reset();
        sim.reset();
        SetMessageSink(nullptr);
        SetQuestionSink(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    FormRig(const FormRig &) = delete;
    FormRig &operator=(const FormRig &) = delete;

    // Starts a simulator and makes it the answer of the port chooser.
    bool startSimulator(const QStringList &options = {})
    {
        sim = std::make_unique<SimulatorProcess>(options);
        if (!sim->start())
            return false;
        const QString device = sim->devicePath();
        form->ComPort1->PortPrompt = [this, device](QString &chosen) {
            preselected.append(chosen);
            chosen = device;
            return true;
        };
        return true;
    }

    QList<TSmIO *> points() const
    {
        TThreadList<TSmIO>::Locked items(form->IOList->Items);
        return *items;
    }

    // The write commands the simulator received, in order.
    QList<QByteArray> writes() { return WritesOf(*sim); }

    QString writeFile(const QByteArray &content, const QString &name = QStringLiteral("parametrar.Txt"))
    {
        return WriteTestFile(dir.filePath(name), content);
    }

    // The file the next file dialog chooses.
    void chooseFile(const QString &path)
    {
        form->OpenDialog1->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
    }

    void readAll() { form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll); }

    std::unique_ptr<TFormMain> form;
    std::unique_ptr<SimulatorProcess> sim;
    QList<Shown> shown;
    QList<Asked> asked;
    // The button that answers the next questions, by its caption or its
    // place; with neither, a question fails the test.
    QString answer;
    int answerIndex = -1;
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const Asked &question : asked)
            texts << question.text;
        return texts;
    }
    // What the chooser was opened with, once per time it was asked.
    QStringList preselected;
    QTemporaryDir dir;
};
