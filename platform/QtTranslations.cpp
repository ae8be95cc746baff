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
        if (!context || (std::strcmp(context, "QPlatformTheme") != 0 && std::strcmp(context, "QGnomeTheme") != 0))
            return QString();
        return catalogue_.translate("QDialogButtonBox", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator &catalogue_;
};

} // namespace

bool InstallQtTranslations(const QLocale &language)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    auto *catalogue = new QTranslator(application);
    if (!catalogue->load(language, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    QCoreApplication::installTranslator(new TButtonTextBridge(*catalogue, application));
    return true;
}
