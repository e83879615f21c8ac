// The default error box and the guard around event handlers.

#include "ui/ErrorBox.h"

#include "engine/Exceptions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ErrorBoxHook = nullptr; }

    // State: no hook.  Action: ShowErrorBox.
    // Expected: a modal critical box titled "Numerka" with one OK button and
    // the full-stop rule applied; OK closes it.
    void theBoxItself() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        bool ok = false;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            seen = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            ok = box->standardButtons() == QMessageBox::Ok;
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox(nullptr, "Floating point overflow");
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("Numerka"));
        QCOMPARE(text, QStringLiteral("Floating point overflow."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QVERIFY(ok);
    }

    // State: the hook set.  Action: a handler raising the row's error.
    // Expected: the handler ends there (false), the box text as the row says.
    void guardShowsTheBox_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("eoverflow") << 0 << "Floating point overflow.";
        QTest::newRow("econverterror") << 1 << "'1E5000' is not a valid floating point value.";
        QTest::newRow("settings_write_ends_in_a_path")
            << 2 << "Unable to write to /nonexistent/numerka.ini.";
        QTest::newRow("message_ending_in_a_full_stop_gets_none") << 3 << "Dělení nulou.";
        QTest::newRow("out_of_memory") << 4 << "Out of memory.";
        QTest::newRow("other_std_exception") << 5 << "vector too long.";
    }
    void guardShowsTheBox() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QStringList boxes;
        ErrorBoxHook = [&](QWidget*, const QString& t) { boxes << t; };
        bool afterRaise = false;
        const bool completed = Guarded(nullptr, [&] {
            switch (kind) {
            case 0:
                throw EOverflow();
            case 1:
                throw EConvertError("'1E5000' is not a valid floating point value");
            case 2:
                throw Exception("Unable to write to /nonexistent/numerka.ini");
            case 3:
                throw Exception("Dělení nulou.");
            case 4:
                throw std::bad_alloc();
            default:
                throw std::length_error("vector too long");
            }
            afterRaise = true;
        });
        QVERIFY(!completed);
        QVERIFY(!afterRaise);
        QCOMPARE(boxes, QStringList{text});
    }

    // State: the hook set.  Action: ShowErrorBox with a message of the
    // row's length ("'", digits, "' is not a valid floating point value").
    // Expected: a text up to the limit shown whole; a longer one cut to the
    // limit, its start and its end joined by one ellipsis.
    void longTextsAreCutInTheMiddle_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("whole");
        const int frame = int(QStringLiteral("'' is not a valid floating point value.").size());
        QTest::newRow("just_at_the_limit") << MaxErrorBoxText - frame << true;
        QTest::newRow("one_over_the_limit") << MaxErrorBoxText - frame + 1 << false;
        QTest::newRow("a_million_digits") << 1024 * 1024 << false;
    }
    void longTextsAreCutInTheMiddle() {
        QFETCH(int, digits);
        QFETCH(bool, whole);
        QStringList boxes;
        ErrorBoxHook = [&](QWidget*, const QString& t) { boxes << t; };
        const std::string number(static_cast<size_t>(digits), '7');
        ShowErrorBox(nullptr, "'" + number + "' is not a valid floating point value");
        QCOMPARE(boxes.size(), 1);
        const QString full = "'" + QString::fromStdString(number) +
                             QStringLiteral("' is not a valid floating point value.");
        if (whole) {
            QCOMPARE(boxes.first(), full);
            return;
        }
        const QString& shown = boxes.first();
        QCOMPARE(shown.size(), MaxErrorBoxText);
        const qsizetype cut = MaxErrorBoxText / 2;
        QCOMPARE(shown.left(cut), full.left(cut));
        QCOMPARE(shown.at(cut), QChar(0x2026));
        QCOMPARE(shown.mid(cut + 1), full.right(MaxErrorBoxText - cut - 1));
    }

    // State: the hook set.  Action: a long message whose cuts would fall
    // inside surrogate pairs.  Expected: the cuts move to keep each pair whole.
    void cutKeepsSurrogatePairs() {
        QStringList boxes;
        ErrorBoxHook = [&](QWidget*, const QString& t) { boxes << t; };
        std::string message = "a"; // the pairs start at odd positions: both cuts hit one
        for (int i = 0; i < MaxErrorBoxText; ++i) {
            message += "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
        }
        message += "x";
        ShowErrorBox(nullptr, message);
        QCOMPARE(boxes.size(), 1);
        const QString& shown = boxes.first();
        QVERIFY(shown.size() <= MaxErrorBoxText);
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        QVERIFY(cut > 0);
        QVERIFY(!shown.at(cut - 1).isHighSurrogate());
        QVERIFY(!shown.at(cut + 1).isLowSurrogate());
        QVERIFY(shown.endsWith(QStringLiteral("x.")));
    }

    void guardRunsAHandlerToItsEnd() {
        QStringList boxes;
        ErrorBoxHook = [&](QWidget*, const QString& t) { boxes << t; };
        int runs = 0;
        QVERIFY(Guarded(nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(boxes.isEmpty());
    }
};

QTEST_MAIN(TestErrorBox)
#include "test_error_box.moc"
