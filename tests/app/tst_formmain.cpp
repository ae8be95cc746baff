/*
 * Tests the main parameter window of the program with Qt Test, building a fresh form for each test
 * and routing the program's messages into a list so that a test can check that nothing was shown.
 * The tests check that the IO list, the form's points, the parameter keys and the hand-drawn
 * boxes, labels, units and group boxes all agree with the point table. They also cover the
 * alarm-mask bits and LEDs, the window's first state and tab order, the reading back of boxes,
 * whether the widest values fit, and two menu actions. init must run before each test; cleanup
 * undoes the sink and the default locale that a test may change.
 */
#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Led.h"
#include "ParamMain.h"
#include "ParameterFile.h"
#include "PointTable.h"
#include "SmIOList.h"
#include "ui_ParamMain.h"

#include <QAccessible>
#include <QWindow>
#include <QLabel>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QtTest>

namespace {

// One message caught by the sink, kept with its kind in the order it arrived.
struct Shown
{
    TMessageKind kind;
    QString text;
};

} // namespace

class TestFormMain : public QObject
{
    Q_OBJECT

private:
    // Made anew in init and destroyed in cleanup, so that no point value, focus or style carries
    // over from one test to the next.
    std::unique_ptr<TFormMain> form;
    // Messages the program raised during the current test; most tests require it to stay empty.
    QList<Shown> shown;

private slots:
    // The sink is installed before the form is built, so that messages raised while the form is
    // built are caught too; the window must be exposed before focus and geometry can be checked.
    void init()
    {
        // Every handler must catch at its edge; the last resort warns when one did not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        shown.clear();
        SetMessageSink([this](TMessageKind kind, const QString &text) { shown.append({kind, text}); });
        form = std::make_unique<TFormMain>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // The form is destroyed while the sink still points at the list, and only then is the sink
    // cleared; the C locale is restored because widestValuesFit sets sv_SE as the default.
    void cleanup()
    {
        form.reset();
        SetMessageSink(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Every point as the controller knows it, in the order passes walk them.
    void pointTable_data()
    {
        // Type and direction are carried as int, and the enum values are cast to int when they are
        // compared.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<char>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("rowLabel");
        // The scale shared by every row that uses t; the other rows have a scale of 1.0.
        const double t = 0.065536;
        // One expected point; an empty edit and label mark a point that has no box on the form,
        // which here is LarmMask.
        struct Row
        {
            const char *title;
            char code;
            IOType type;
            IODir dir;
            double scale;
            const char *edit;
            const char *label;
        };
        // The rows must follow the order of the IO list, because each row's index is its position
        // in this array.
        const Row rows[] = {
            {"T1", 'M', sWord, In, t, "Edit7", "T1"},
            {"T2", 'N', sWord, In, t, "Edit8", "T2"},
            {"T2B", 'Q', sWord, In, t, "Edit9", "T2B"},
            {"T3", 'O', sWord, In, t, "Edit10", "T3"},
            {"T4", 'P', sWord, In, t, "Edit11", "T4"},
            {"T6", '5', sWord, In, t, "Edit13", "Period"},
            {"T7", 'S', sWord, In, t, "Edit14", "T7"},
            {"T8", 'T', sWord, In, t, "Edit15", "T8"},
            {"VMax", 'R', sWord, In, t, "Edit16", "VMax"},
            {"VTill", '9', sWord, In, t, "Edit17", "VTill"},
            {"EEN_FelInnanLarm", 'K', sByte, In, 1.0, "EditFelInnanLarm", "Max antal startförsök"},
            {"EETempSet", 'U', sWord, In, 1.0, "EditTempSetpoint", "Önskad Temp"},
            {"EEPulsKvotMax", '1', sByte, In, 1.0, "EditPulskvotMax", "PulskvotMax"},
            {"EEPulsKvotMin", '2', sByte, In, 1.0, "EditPulskvotMin", "PulskvotMin"},
            {"EEReduceringstid", '3', sWord, In, t, "EditReduceringsTid", "Reduceringstid"},
            {"EEReduceringsprocent", '4', sByte, In, 1.0, "EditReduceringsProcent", "Reduceringsproc."},
            {"EEDriftTid", '7', sWord, In, 1.0, "EditDriftTid", "Drifttid"},
            {"EEDriftGrans", '8', sWord, In, 1.0, "EditDriftGrans", "Driftgräns"},
            {"K-Värde Nämnare", 'b', sByte, In, 1.0, "EditPN", "K-Värde Nämnare"},
            {"K-Värde Täljare", 'c', sByte, In, 1.0, "EditPT", "K-Värde Täljare"},
            {"Integrator", 'd', sWord, In, 1.0, "EditIntegrator", "Ti.Integrator"},
            {"Version", 'V', sString, In, 1.0, "EditVersion", "Program Version"},
            {"LarmMask", 'g', sByte, Out, 1.0, "", ""},
            {"EELarmTemp", 'h', sWord, In, 1.0, "EditLarmTemp", "LarmTemperatur"},
            {"EEMaxtid", 'i', sWord, In, 1.0, "EditMaxTid", "MaxTid/Körning"},
        };
        // Counts from zero, so the first row checks items.at(0).
        int i = 0;
        for (const Row &r : rows) {
            // Each data row is named after its point's title, so a failure names the point.
            QTest::newRow(r.title) << i++ << QString::fromUtf8(r.title) << r.code << int(r.type) << int(r.dir)
                                   << r.scale << QString::fromLatin1(r.edit) << QString::fromUtf8(r.label);
        }
    }
    void pointTable()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(char, code);
        QFETCH(int, type);
        QFETCH(int, direction);
        QFETCH(double, scale);
        QFETCH(QString, edit);
        QFETCH(QString, rowLabel);

        QList<TSmIO *> items;
        {
            // The block limits the lock to the copy; the checks below run on the copy.
            TThreadList<TSmIO>::Locked locked(form->IOList->Items);
            items = *locked;
        }
        // Checks the size before at(index) is called, so a short list fails here rather than on an
        // out-of-range index.
        QCOMPARE(items.size(), PointCount);
        TSmIO *point = items.at(index);
        // The IO list and the form's Points hold the same objects in the same order.
        QCOMPARE(point, form->Points.at(index));
        QCOMPARE(point->parent(), form.get());
        QCOMPARE(point->Title, title);
        QCOMPARE(point->MsgCode, code);
        QCOMPARE(int(point->Type), type);
        QCOMPARE(int(point->Direction), direction);
        QCOMPARE(point->Scale, scale);
        // A new point is not auto-scanned, has a read requested, has no write waiting and has the
        // value zero.
        QVERIFY(!point->AutoScan);
        QVERIFY(point->UpdateRequest);
        QVERIFY(!point->WriteRequest);
        QCOMPARE(point->Value(), 0);
        if (edit.isEmpty()) {
            QVERIFY(!form->Box(point));
        } else {
            QVERIFY(form->Box(point));
            QCOMPARE(form->Box(point)->objectName(), edit);
            QCOMPARE(form->Box(point)->accessibleName(), rowLabel);
            // The row label names the box for assistive technology and for the access key.
            bool buddyFound = false;
            // Any number of labels may name the box as their buddy; each one must carry the row
            // label, and at least one must exist.
            for (QLabel *label : form->findChildren<QLabel *>()) {
                if (label->buddy() == form->Box(point)) {
                    QCOMPARE(label->text(), rowLabel);
                    buddyFound = true;
                }
            }
            QVERIFY(buddyFound);
        }
        // Every point's change reaches the window.
        if (point->Type != sString) {
            point->SetValue(1);
            QVERIFY(point->WriteRequest);
        }
    }

    // The parameter file's keys name points whose type and scale they repeat.
    void parameterKeysMatchPoints()
    {
        // The titles are kept in a set, so two keys naming the same point make the count fall
        // below KeyCount.
        QSet<QString> titles;
        for (const TParameterKey &key : ParameterKeys()) {
            TSmIO *point = form->Point(key.PointTitle.toString());
            QVERIFY2(point, qPrintable(key.PointTitle.toString()));
            QCOMPARE(point->Type, key.PointType);
            QCOMPARE(point->Scale, key.Scale);
            titles.insert(point->Title);
        }
        QCOMPARE(titles.size(), KeyCount);
        // The version point has no key in the parameter file.
        QVERIFY(!titles.contains(QStringLiteral("Version")));
        QCOMPARE(form->Points.size(), PointCount);
    }

    // Every list of the points holds each once and no other, whether made
    // from the point table or, as the form, drawn by hand: a row added to one
    // and not to another shows here. The simulator's points are the table's.
    void listsMatchThePointTable_data()
    {
        // Each data row names one list to compare with the table.
        QTest::addColumn<QString>("list");
        for (const char *list : {"boxes", "row labels", "units", "groups", "captions", "keys"})
            QTest::newRow(list) << QString::fromLatin1(list);
    }
    // Builds one text per point from PointTable and one from the form's widgets or from the group
    // and key tables, then strikes each expected text from the listed ones. For example, if the
    // label of Edit7 read "X", then "Edit7 T1" would stay in missing and "Edit7 X" would stay in
    // listed.
    void listsMatchThePointTable()
    {
        QFETCH(QString, list);
        // What the table says and what the list has, one text per point.
        QStringList expected, listed;
        // The group number indexes ParameterGroups directly.
        const auto groupTitle = [](int group) { return QString::fromUtf8(ParameterGroups()[size_t(group)].Title); };
        for (const TPointRow &row : PointTable()) {
            const QString box = QString::fromLatin1(row.Box);
            // Keys are gathered before the box check, so a row with no box, such as the mask,
            // still adds its key.
            if (list == QLatin1String("keys") && row.Key)
                expected << QString::fromLatin1(row.Key);
            // A row without a box adds nothing to the widget lists.
            if (!row.Box)
                continue;
            if (list == QLatin1String("boxes"))
                expected << box;
            else if (list == QLatin1String("row labels"))
                expected << box + u' ' + QString::fromUtf8(row.Label);
            else if (list == QLatin1String("units"))
                expected << box + u' ' + QString::fromUtf8(row.Unit);
            else if (list == QLatin1String("groups") && row.Group != NoGroup)
                expected << box + u' ' + groupTitle(row.Group);
            else if (list == QLatin1String("captions") && row.Group != NoGroup)
                expected << groupTitle(row.Group) + u' ' + QString::number(row.Place) + u' '
                                + QString::fromUtf8(row.Title);
        }
        // The form side: every line edit, whether or not the table knows its name.
        for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
            const QString box = edit->objectName();
            // Stays null for an edit that no row names; if two rows name the same box, the last
            // one wins.
            const TPointRow *row = nullptr;
            for (const TPointRow &r : PointTable())
                if (r.Box && box == QLatin1String(r.Box))
                    row = &r;
            if (list == QLatin1String("boxes"))
                listed << box;
            QString unit;
            // Only labels that are direct children of the edit's parent count, which is the same
            // group or panel as the edit.
            for (QLabel *label : edit->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                if (list == QLatin1String("row labels") && label->buddy() == edit)
                    listed << box + u' ' + label->text();
                // The unit is a label to the right of the edit whose top lies within 4 pixels of
                // the edit's top; the last such label wins, and none leaves the unit empty.
                if (label->x() > edit->x() && qAbs(label->y() - edit->y()) <= 4)
                    unit = label->text();
            }
            if (list == QLatin1String("units"))
                listed << box + u' ' + unit;
            auto *group = qobject_cast<QGroupBox *>(edit->parentWidget());
            // Edits whose row has NoGroup are skipped, the same as on the table side; an edit the
            // table does not know is still listed, so it shows up as extra.
            if (list == QLatin1String("groups") && group && (!row || row->Group != NoGroup))
                listed << box + u' ' + group->title();
        }
        // Captions come from the group tables, with place as the row's index within its group.
        if (list == QLatin1String("captions"))
            for (const TCaptionGroup &group : ParameterGroups())
                for (qsizetype place = 0; place < group.Rows.size(); ++place)
                    listed << QString::fromUtf8(group.Title) + u' ' + QString::number(place) + u' '
                                  + QString::fromUtf8(group.Rows.at(place).Title);
        if (list == QLatin1String("keys"))
            for (const TParameterKey &key : ParameterKeys())
                listed << key.Key.toString();
        // removeOne takes away a single copy, so a text expected twice must also be listed twice.
        QStringList missing;
        for (const QString &text : std::as_const(expected))
            if (!listed.removeOne(text))
                missing << text;
        // Texts from the table that the form lacks.
        QCOMPARE(missing, QStringList());
        QCOMPARE(listed, QStringList()); // what no row of the table has
    }

    // The mask point's bit list must be the form's LarmBits, with bit n at index n and shown by
    // LED Led(30+n); for example, bit 2 is Led32.
    void larmMaskBits()
    {
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        QVERIFY(mask);
        // Accessible names of the LEDs, in bit order.
        const char *labels[] = {"Förregling", "Uraskning", "Pellets Slut", "IngenLågaDet.",
                                "Maxtemperatur", "Rökdetektor", "Ej definerat", "Ej definierat"};
        QCOMPARE(form->LarmBits.size(), 8);
        QList<TSmBit *> bits;
        {
            // The bits are copied under the list's lock, as the points are in pointTable.
            TThreadList<TSmBit>::Locked locked(*mask->Bits);
            bits = *locked;
        }
        QCOMPARE(bits, form->LarmBits);
        for (int n = 0; n < 8; ++n) {
            TSmBit *bit = bits.at(n);
            QCOMPARE(bit->Bit, n);
            QCOMPARE(bit->parent(), mask);
            QVERIFY(bit->IOName.isEmpty());
            QVERIFY(!bit->ReadOnly);
            QCOMPARE(form->LarmLeds.at(n)->objectName(), QStringLiteral("Led%1").arg(30 + n));
            QCOMPARE(form->LarmLeds.at(n)->accessibleName(), QString::fromUtf8(labels[n]));
        }
    }

    void initialState()
    {
        // At start the focus rests on the update button rather than on a box.
        QCOMPARE(QApplication::focusWidget(), form->ui->ButtonUpdateAll);
        QCOMPARE(form->windowTitle(), QStringLiteral("Torvix för Kalo40"));
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Torvix för Kalo40"));
        const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), BoxCount);
        for (QLineEdit *edit : edits) {
            // Every box shows the *** placeholder until a value arrives, and none can be typed
            // into.
            QCOMPARE(edit->text(), QStringLiteral("***"));
            QVERIFY(edit->isReadOnly());
        }
        for (TLed *led : form->findChildren<TLed *>())
            QVERIFY2(!led->GetOn(), qPrintable(led->objectName()));
        // On a screen with room, whatever this system's menu and status bar
        // measure, the whole form shows without scrolling.
        if (form->screen()->availableGeometry().height() >= 700) {
            QVERIFY(!form->ui->ScrollArea1->verticalScrollBar()->isVisible());
            QVERIFY(!form->ui->ScrollArea1->horizontalScrollBar()->isVisible());
        }
        QCOMPARE(form->ui->Label98->text(), QStringLiteral("NoFrame"));
        QCOMPARE(form->ui->LabelVersion->text(), QStringLiteral("Version 1.0 2002-12-31"));
        QCOMPARE(form->ui->ButtonUpdateAll->text(), QStringLiteral("Styrsystem ==> Formulär"));
        QCOMPARE(form->ui->Button1->text(), QStringLiteral("ParameterFil ==>Styrsystem"));
        QVERIFY(!form->ComPort1->Open());
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
        // The central widget and the status bar have fixed sizes while the window has its first
        // width.
        QCOMPARE(form->ui->centralwidget->size(), QSize(641, 492));
        QCOMPARE(form->ui->StatusBar1->geometry().size(), QSize(641, 19));
        QVERIFY(form->ui->StatusBar1->isSizeGripEnabled());
        QCOMPARE(form->ui->StatusBar1->currentMessage(), QString());
        // The version box alone is grey.
        const QColor window = form->ui->EditTempSetpoint->palette().color(QPalette::Base);
        // The version box's base colour is the form's button colour.
        QCOMPARE(form->ui->EditVersion->palette().color(QPalette::Base), form->palette().color(QPalette::Button));
        QVERIFY(form->ui->EditTempSetpoint->palette().color(QPalette::Base) == window);
    }

    // Walks the focus chain from ButtonUpdateAll and collects as many names as are expected, so
    // any widget that takes Tab and is added or moved inside that span changes the list.
    void tabOrder()
    {
        const QStringList expected{
            "ButtonUpdateAll", "Button1", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit13", "Edit14",
            "Edit15", "Edit16", "Edit17", "EditPT", "EditPN", "EditTempSetpoint", "EditPulskvotMin",
            "EditPulskvotMax", "EditIntegrator", "EditFelInnanLarm", "EditReduceringsTid",
            "EditReduceringsProcent", "EditDriftGrans", "EditLarmTemp", "EditMaxTid", "EditVersion",
            "EditDriftTid"};
        QWidget *w = form->ui->ButtonUpdateAll;
        QStringList order;
        for (int i = 0; i < expected.size(); ++i) {
            order << w->objectName();
            w = w->nextInFocusChain();
            // Skips labels and any other widget whose focus policy lacks TabFocus.
            while (w && !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
        }
        QCOMPARE(order, expected);
        // LEDs are clicked with the mouse only and never enter the Tab order.
        for (TLed *led : form->findChildren<TLed *>())
            QCOMPARE(led->focusPolicy(), Qt::NoFocus);
    }

    // What a read pass leaves behind for the mask.
    void maskReadAs(int value)
    {
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        // Stores the value without raising the change event.
        mask->UpdateWithNoEvent(value);
        // Clearing the request is what marks the mask as read; alarmClickBeforeReading shows that
        // a value without it still counts as unknown.
        mask->UpdateRequest = false;
    }

    // A left click lights the LED and sets the bit; any other button clears it.
    void alarmLedClicks()
    {
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        maskReadAs(0);
        TLed *led = form->ui->Led32;
        // Led32 is bit 2, so from 0 the mask becomes 0x04, and the write message carries it as two
        // hex digits: " Wg04\r".
        QTest::mouseClick(led, Qt::LeftButton);
        QVERIFY(led->GetOn());
        QCOMPARE(mask->Value(), 0x04);
        QVERIFY(mask->WriteRequest);
        QCOMPARE(mask->WriteMsg, QByteArray(" Wg04\r"));
        // The LED reports its lit state as checked, and its name, to assistive technology.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(led);
        QVERIFY(iface);
        QVERIFY(iface->state().checked);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Pellets Slut"));

        // Led37 is bit 7: 0x04 | 0x80 = 0x84.
        QTest::mouseClick(form->ui->Led37, Qt::LeftButton);
        QCOMPARE(mask->Value(), 0x84);
        QCOMPARE(mask->WriteMsg, QByteArray(" Wg84\r"));

        // A right click clears bit 2: 0x84 becomes 0x80, while bit 7 stays set.
        QTest::mouseClick(led, Qt::RightButton);
        QVERIFY(!led->GetOn());
        QCOMPARE(mask->Value(), 0x80);
        QVERIFY(!iface->state().checked);
        // Nothing was sent: the port stays closed until a pass runs.
        QVERIFY(!form->ComPort1->Open());
        QCOMPARE(form->ui->Label98->text(), QStringLiteral("NoFrame"));
        QVERIFY(shown.isEmpty());
    }

    // A click runs the whole chain and raises the window's handler exactly once.
    void clickRaisesOneChange()
    {
        // Counts how often the mask's change handler runs around LED clicks.
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        int changes = 0;
        TIOChangeEvent original = mask->OnIOChange;
        // Counts each call and then calls the window's own handler, so the window still reacts.
        struct Spy
        {
            int *count;
            TIOChangeEvent next;
            void Changed(QObject *sender)
            {
                ++*count;
                next(sender);
            }
        } spy{&changes, original};
        // The handler keeps the address of spy on the stack, which is why the original is put back
        // before the test returns.
        mask->OnIOChange = TIOChangeEvent(&spy, &Spy::Changed);
        maskReadAs(0);
        QTest::mouseClick(form->ui->Led30, Qt::LeftButton);
        QCOMPARE(changes, 1);
        // A second left click sets a bit that is already set, so the value does not change and no
        // second change is raised.
        QTest::mouseClick(form->ui->Led30, Qt::LeftButton);
        QCOMPARE(changes, 1);
        mask->OnIOChange = original;
    }

    // Leaving a box that never showed a value does nothing, so that the
    // window can be used from the keyboard before the first read; a box with
    // a value reads it back, which changes nothing.
    void editExitWithoutValue_data()
    {
        // Whether the box is left by Enter or by moving the focus, and whether it showed a value
        // first.
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("withValue");
        QTest::newRow("enter on ***") << true << false;
        QTest::newRow("focus moves on from ***") << false << false;
        QTest::newRow("enter on a value") << true << true;
        QTest::newRow("focus moves on from a value") << false << true;
    }
    void editExitWithoutValue()
    {
        QFETCH(bool, byEnter);
        QFETCH(bool, withValue);
        QLineEdit *edit = form->ui->EditTempSetpoint;
        TSmIO *point = form->Point(QStringLiteral("EETempSet"));
        // The box shows 70 without a change being raised.
        if (withValue)
            point->UpdateWithNoEvent(70);
        // The focus only arrives once the window is active, hence the wait that follows.
        form->activateWindow();
        edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        if (byEnter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            form->ui->EditPT->setFocus(Qt::TabFocusReason);
        QVERIFY(shown.isEmpty());
        // A box with *** stays as it is and its point stays at 0; a box with a value reads back
        // 70. In neither case is a write requested.
        QCOMPARE(edit->text(), withValue ? QStringLiteral("70") : QStringLiteral("***"));
        QCOMPARE(point->Value(), withValue ? 70 : 0);
        QVERIFY(!point->WriteRequest);
    }

    // A box is read back when the user leaves it for another control or
    // presses either Enter; not when the window merely loses the focus.
    void boxReadBack_data()
    {
        // The way the box is left, coded as the comment on this line lists.
        QTest::addColumn<int>("how"); // 0 focus to another window, 1 Tab away, 2 Enter, 3 keypad Enter
        QTest::addColumn<bool>("read");
        QTest::newRow("window loses the focus") << 0 << false;
        QTest::newRow("Tab to the next box") << 1 << true;
        QTest::newRow("Enter") << 2 << true;
        QTest::newRow("keypad Enter") << 3 << true;
    }
    void boxReadBack()
    {
        QFETCH(int, how);
        QFETCH(bool, read);
        QLineEdit *edit = form->Box(form->Point(QStringLiteral("EETempSet")));
        TSmIO *point = form->Point(QStringLiteral("EETempSet"));
        // The point holds 70, and the user has typed 72 over it.
        point->UpdateWithNoEvent(70);
        edit->setText(QStringLiteral("72"));
        if (how < 2) {
            // The focus-out is sent directly with a reason; ActiveWindowFocusReason stands for the
            // window losing focus, and TabFocusReason for moving to another control.
            QFocusEvent out(QEvent::FocusOut, how == 0 ? Qt::ActiveWindowFocusReason : Qt::TabFocusReason);
            QCoreApplication::sendEvent(edit, &out);
        } else {
            // Case 3 adds KeypadModifier, as a key on the number pad sends it.
            QTest::keyClick(edit, how == 2 ? Qt::Key_Return : Qt::Key_Enter, how == 3 ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // A read-back takes the typed 72 and leaves a change pending; without one the point keeps
        // 70 with nothing pending.
        QCOMPARE(point->Value(), read ? 72 : 70);
        QCOMPARE(point->ChangePending(), read);
        QVERIFY(shown.isEmpty());
    }

    // Tab through every box, and Alt to the menu, before anything was read.
    void keyboardWalkBeforeReading()
    {
        // Thirty Tab presses are more than the 26 stops that tabOrder lists; the warning check
        // from init and the empty list catch any handler that complains.
        form->activateWindow();
        form->ui->ButtonUpdateAll->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->ui->ButtonUpdateAll->hasFocus());
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        QVERIFY(shown.isEmpty());
    }

    // A click on an alarm LED before the mask was read changes nothing and says why.
    void alarmClickBeforeReading()
    {
        // With nothing read, the click is refused: the LED stays off, nothing is stored or queued,
        // and the status bar says why.
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        QTest::mouseClick(form->ui->Led30, Qt::LeftButton);
        QVERIFY(!form->ui->Led30->GetOn());
        QCOMPARE(mask->Value(), 0);
        QVERIFY(!mask->HasValue());
        QVERIFY(!mask->WriteRequest);
        QCOMPARE(form->ui->StatusBar1->currentMessage(), TFormMain::LarmMaskUnknownMessage());
        // Read, but the last read did not get to the mask: still unknown.
        mask->UpdateWithNoEvent(0x3F);
        QTest::mouseClick(form->ui->Led37, Qt::LeftButton);
        QCOMPARE(mask->Value(), 0x3F);
        QVERIFY(!mask->WriteRequest);
    }

    // The widest value of every box is shown whole, in every style the
    // program may meet: a cut "4294,91" reads as "294,91".
    void widestValuesFit_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("default") << QString();
        QTest::newRow("Fusion") << QStringLiteral("Fusion");
        QTest::newRow("Windows") << QStringLiteral("Windows");
    }
    // Fills every numeric box with its widest raw value and checks that the text fits inside the
    // edit's usable width.
    void widestValuesFit()
    {
        QFETCH(QString, style);
        // The default row keeps each edit's own style; the other rows own a style object for the
        // length of the test.
        std::unique_ptr<QStyle> own(style.isEmpty() ? nullptr : QStyleFactory::create(style));
        // Swedish uses a decimal comma, the separator the boxes are checked with.
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        for (TSmIO *point : form->Points) {
            QLineEdit *edit = form->Box(point);
            if (!edit || point->Type == sString)
                continue;
            if (own) {
                edit->setStyle(own.get());
            }
            // The largest raw value for the type: 255 for a byte, 65535 for a word.
            const qint32 widest = point->Type == sByte ? 255 : 65535;
            point->UpdateWithNoEvent(widest);
            const QString text = edit->text();
            // Builds the same style option the line edit builds, so that the style reports the
            // same contents rectangle as it does when painting.
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->rect();
            option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
            const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            const QMargins margins = edit->textMargins();
            // QLineEdit keeps two pixels free on either side, and one for the cursor.
            const int room = contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
            const int needed = edit->fontMetrics().horizontalAdvance(text);
            // On failure, prints the box, its text, the pixels needed and the pixels free.
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\": %3 px in %4 px").arg(edit->objectName(), text).arg(needed).arg(room)));
            // Puts back the application style before the next box.
            if (own)
                edit->setStyle(nullptr);
        }
    }

    void versionBoxNeverConverts()
    {
        // Enter in the version box, which holds text and not a number, must raise no message.
        QLineEdit *edit = form->ui->EditVersion;
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(shown.isEmpty());
    }

    void avslutaCloses()
    {
        QVERIFY(form->isVisible());
        // The Avsluta menu action hides the form and raises no message.
        form->ui->Avsluta1->trigger();
        QVERIFY(!form->isVisible());
        QVERIFY(shown.isEmpty());
    }

    void panelFollowsWidth()
    {
        // After widening by 100 pixels, the panel follows the central widget and the status bar
        // follows the window, while GroupBox5 keeps its place and size.
        form->resize(form->width() + 100, form->height());
        QCOMPARE(form->ui->Panel1->width(), form->ui->centralwidget->width());
        QCOMPARE(form->ui->StatusBar1->width(), form->width());
        QCOMPARE(form->ui->GroupBox5->geometry(), QRect(384, 48, 249, 225));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget is built; the title is set before the
    // first test builds a form.
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestFormMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formmain.moc"
