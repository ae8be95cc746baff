/*
 * Makes Qt's own texts Swedish by installing three translators on the application. Qt asks the
 * most recently installed first, so the order of installation decides which answer wins. The
 * bridge answers the platform themes' button texts from the loaded catalogue's button box entries,
 * the catalogue answers the rest, and the table of missing texts answers what neither has.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// Qt 6 asks its platform themes for the texts of standard buttons, while the
// shipped catalogue still holds them under the button box. Answers the
// themes' questions from there.
class TButtonTextBridge : public QTranslator
{
public:
    TButtonTextBridge(const QTranslator &catalogue, QObject *parent) : QTranslator(parent), catalogue_(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        // Any other context gets an empty answer, so that Qt goes on to the next translator.
        if (!context || (std::strcmp(context, "QPlatformTheme") != 0 && std::strcmp(context, "QGnomeTheme") != 0))
            return QString();
        // The same source text, for example "Cancel", looked up under the button box.
        return catalogue_.translate("QDialogButtonBox", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    // A reference to the catalogue, which InstallQtTranslations gives the same parent as the
    // bridge.
    const QTranslator &catalogue_;
};

// Qt's texts that Debian's Swedish catalogue lacks, which the file dialog
// and the saving of files show.
const struct
{
    const char *context;
    const char *source;
    const char *swedish;
} MissingTexts[] = {
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileDialog", "Go back", "Gå tillbaka"},
    {"QFileDialog", "Go forward", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Gå till mappen ovanför"},
    {"QFileDialog", "Create a New Folder", "Skapa en ny mapp"},
    {"QFileDialog", "Change to list view mode", "Visa som lista"},
    {"QFileDialog", "Change to detail view mode", "Visa med detaljer"},
    {"QFileDialog", "Sidebar", "Sidopanel"},
    {"QFileDialog", "List of places and bookmarks", "Platser och bokmärken"},
    {"QFileDialog", "Files", "Filer"},
    {"QFileDialog", "&Choose", "&Välj"},
    {"QFileDialog", "&New Folder", "&Ny mapp"},
    {"QFileDialog", "Show ", "Visa "},
    {"QFileDialog", "Recent Places", "Senaste platser"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Vill du verkligen ta bort \"%1\"?"},
    {"QFileSystemModel", "Computer", "Dator"},
    {"QSaveFile", "Filename refers to a directory", "Namnet är en mapp, inte en fil"},
    {"QSaveFile", "Existing file %1 is not writable", "Den befintliga filen %1 får inte skrivas över"},
    {"QSaveFile", "Writing canceled by application", "Programmet avbröt skrivningen"},
};

class TMissingTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText)
            return QString();
        // A linear search for an exact match of both context and source text.
        for (const auto &text : MissingTexts)
            if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.swedish);
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstallQtTranslations(const QLocale &language)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application nothing is installed.
    if (!application)
        return false;
    // Installed first, so that it is asked last: the catalogue's own text
    // wins where it has one.
    QCoreApplication::installTranslator(new TMissingTexts(application));
    auto *catalogue = new QTranslator(application);
    // Loads Qt's catalogue for the language, such as qt_sv, from Qt's translations folder.
    if (!catalogue->load(language, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The table of missing texts stays installed, so those texts are still Swedish.
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    // Installed last so that it is asked first, for the themes' contexts only.
    QCoreApplication::installTranslator(new TButtonTextBridge(*catalogue, application));
    return true;
}
