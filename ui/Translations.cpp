#include "ui/Translations.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The translator this module installs, told apart from any other by its name.
const QString TranslatorName = QStringLiteral("QtTranslations");

} // namespace

bool InstallQtTranslations(QGuiApplication& app, const QLocale& locale) {
    // A translator leaves the application as it is deleted.
    qDeleteAll(app.findChildren<QTranslator*>(TranslatorName, Qt::FindDirectChildrenOnly));
    // Qt follows a translation that reads right to left (Hebrew, Arabic) by
    // mirroring every window, unless the direction has been set.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);

    auto* translator = new QTranslator(&app);
    translator->setObjectName(TranslatorName);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
