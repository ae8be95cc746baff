/*
 * Builds the rich-text body of the "Om Torvix" box and opens that box without waiting for it.
 * AboutText fills its three placeholders with the program version, the Qt version the program was
 * built with and the Qt version it runs with. ShowAbout wraps that text in a message box and hands
 * back the box.
 */
#include "About.h"

#include "TorvixVersion.h"

#include <QMessageBox>

QString AboutText()
{
    // %2 comes from the Qt headers at build time and %3 from the library loaded at run time, so
    // the two differ when the program runs with another Qt.
    return QStringLiteral("<p><b>Torvix %1</b></p>"
                          "<p>Läser och ställer in parametrarna i styrsystemet till pelletsbrännaren Kalo40.</p>"
                          "<p>Licens: GNU General Public License version 3 eller senare (GPL-3.0-or-later). "
                          "Programmet levereras utan garanti.</p>"
                          "<p>Byggt med Qt %2, kör med Qt %3.</p>"
                          "<p><a href=\"https://www.torvix.example/\">https://www.torvix.example/</a></p>")
        .arg(QStringLiteral(TORVIX_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

QMessageBox *ShowAbout(QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Om Torvix"), AboutText(),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("AboutBox"));
    // open() returns at once, so the box cannot be deleted by the caller after it closes; it
    // deletes itself instead, and the returned pointer is only good while the box is open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::RichText);
    // Makes the link in the text reachable by mouse and keyboard, not just the text selectable.
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    box->setIconPixmap(QPixmap(QStringLiteral(":/icons/64x64/example.torvix.Torvix.png")));
    box->open();
    return box;
}
