// Qt's own texts in the user's language: the input field's context menu as
// Qt's translations give it. The test runs as a user with LANG=cs_CZ.UTF-8
// (set before the application starts, as a session sets it); other locales
// are given as the program's default locale. The Czech, German and Hebrew
// texts are those of Debian's qt6-translations-l10n.

#include "controls/uCompCalcMemo.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// The texts of the input field's context menu without their key names.
QStringList ContextMenuTexts() {
    TcompCalcMemo field;
    field.SetText(QStringLiteral("12,5*2"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    return texts;
}

const QStringList English = {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // State: LANG=cs_CZ.UTF-8, no other locale variable; Qt's texts English.
    // Action: install Qt's translations as start-up does.
    // Expected: one is installed, and the context menu reads in Czech.
    void userLocaleGivesCzech() {
        QCOMPARE(QLocale().language(), QLocale::Czech);
        QCOMPARE(ContextMenuTexts(), English);
        QVERIFY2(InstallQtTranslations(*qApp),
                 "no Czech translation of Qt (scripts/deps.sh installs qt6-translations-l10n)");
        const QStringList czech = {"&Zpět",   "&Znovu", "Vyj&mout",  "&Kopírovat",
                                   "&Vložit", "Smazat", "Vybrat vše"};
        QCOMPARE(ContextMenuTexts(), czech);
    }

    // State: the row's locale as the program's default.
    // Action: install Qt's translations again.
    // Expected: the menu in the row's language (English where Qt has no
    // translation), the earlier translation gone, and the layout left to
    // right whatever the language's direction.
    void localeGivesItsLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("english") << "en_US" << English;
        QTest::newRow("c_locale") << "C" << English;
        QTest::newRow("german") << "de_DE" << QStringList{"&Rückgängig",    "Wieder&herstellen",
                                                          "&Ausschneiden",  "&Kopieren",
                                                          "Einf&ügen",      "Löschen",
                                                          "Alles auswählen"};
        QTest::newRow("hebrew_right_to_left")
            << "he_IL"
            << QStringList{"&בטל", "בצע &שוב", "&גזור", "הע&תק", "ה&דבק", "מחק", "בחר הכל"};
    }
    void localeGivesItsLanguage() {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        QLocale::setDefault(QLocale(locale));
        InstallQtTranslations(*qApp);
        QCOMPARE(ContextMenuTexts(), texts);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        TcompCalcMemo field;
        QCOMPARE(field.layoutDirection(), Qt::LeftToRight);
    }
};

int main(int argc, char* argv[]) {
    // The user's locale, as the session gives it to the program.
    setenv("LANG", "cs_CZ.UTF-8", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        unsetenv(name);
    }
    QApplication app(argc, argv);
    TestTranslations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_translations.moc"
