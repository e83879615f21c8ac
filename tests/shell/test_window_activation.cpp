// Bringing the window forward for a later start: the launch time read from a
// startup id, and the startup message that ends a launch, with its pieces;
// away from X11, the activation token handed to Qt for one request only.
// (The window itself, brought forward or left minimised, is checked under
// real window managers and compositors by the end-to-end tests.)

#include "shell/WindowActivation.h"

#include <QWindow>
#include <QtTest>

class TestWindowActivation : public QObject {
    Q_OBJECT

private slots:
    void startupTime_data();
    void startupTime();
    void startupRemoveMessage_data();
    void startupRemoveMessage();
    void startupMessagePieces_data();
    void startupMessagePieces();
    void activationTokenServesOneRequest_data();
    void activationTokenServesOneRequest();
};

void TestWindowActivation::startupTime_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<quint32>("time");

    QTest::newRow("time_at_the_end") << QByteArray("launcher-7-host-numerka-0_TIME1234") << 1234u;
    QTest::newRow("time_then_more_text") << QByteArray("id_TIME1234-more") << 1234u;
    QTest::newRow("the_last_time_counts") << QByteArray("a_TIME1-b_TIME2") << 2u;
    QTest::newRow("largest_x_time") << QByteArray("id_TIME4294967295") << 4294967295u;
    QTest::newRow("beyond_32_bits") << QByteArray("id_TIME4294967296") << 0u;
    QTest::newRow("eleven_digits") << QByteArray("id_TIME00000000001") << 0u;
    QTest::newRow("leading_zeros") << QByteArray("id_TIME0000000042") << 42u;
    QTest::newRow("time_zero") << QByteArray("id_TIME0") << 0u;
    QTest::newRow("no_digits") << QByteArray("id_TIME") << 0u;
    QTest::newRow("letters_after_time") << QByteArray("id_TIMEx12") << 0u;
    QTest::newRow("lower_case_time") << QByteArray("id_time12") << 0u;
    QTest::newRow("no_time") << QByteArray("launcher-7-host") << 0u;
    QTest::newRow("empty_id") << QByteArray() << 0u;
}

void TestWindowActivation::startupTime() {
    QFETCH(QByteArray, id);
    QFETCH(quint32, time);
    QCOMPARE(StartupTime(id), time);
}

void TestWindowActivation::startupRemoveMessage_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("plain_id") << QByteArray("numerka-1_TIME5")
                              << QByteArray("remove: ID=\"numerka-1_TIME5\"");
    QTest::newRow("quote_and_backslash_escaped")
        << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    QTest::newRow("space_kept_inside_the_quotes")
        << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
}

void TestWindowActivation::startupRemoveMessage() {
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, message);
    QCOMPARE(StartupRemoveMessage(id), message);
}

void TestWindowActivation::startupMessagePieces_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("pieces");

    QTest::newRow("short") << QByteArray("remove: ID=\"a\"") << 1;
    QTest::newRow("19_bytes_and_the_zero_fill_one") << QByteArray(19, 'x') << 1;
    QTest::newRow("20_bytes_leave_the_zero_to_a_second") << QByteArray(20, 'x') << 2;
    QTest::newRow("45_bytes") << QByteArray(45, 'x') << 3;
    QTest::newRow("empty") << QByteArray() << 1;
}

void TestWindowActivation::startupMessagePieces() {
    QFETCH(QByteArray, message);
    QFETCH(int, pieces);
    const QList<QByteArray> got = StartupMessagePieces(message);
    QCOMPARE(got.size(), pieces);
    QByteArray joined;
    for (const QByteArray& piece : got) {
        QCOMPARE(piece.size(), 20);
        joined += piece;
    }
    // The text, its closing zero byte, and only zero bytes after it.
    QCOMPARE(joined.left(message.size()), message);
    QCOMPARE(joined.mid(message.size()), QByteArray(joined.size() - message.size(), '\0'));
}

// State: a shown window, or a minimised one, on a platform other than X11
// (here the headless one); the environment holding a token left from before,
// or none.
// Action: bring the window forward with the row's token.
// Expected: a window that is not minimised becomes active, a minimised one
// stays minimised; no token is left in the environment, where Qt's Wayland
// plugin would take it for the next activation request of any window.
void TestWindowActivation::activationTokenServesOneRequest_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("token_given") << QByteArray() << QByteArray("tok_TIME5") << false;
    QTest::newRow("no_token") << QByteArray() << QByteArray() << false;
    QTest::newRow("token_from_before_not_reused") << QByteArray("old") << QByteArray() << false;
    QTest::newRow("token_from_before_replaced") << QByteArray("old") << QByteArray("tok") << false;
    QTest::newRow("minimised_with_token") << QByteArray("old") << QByteArray("tok") << true;
}

void TestWindowActivation::activationTokenServesOneRequest() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, token);
    QFETCH(bool, minimised);
    QVERIFY(QGuiApplication::platformName() != QLatin1String("xcb"));
    QWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow other;
    other.resize(200, 100);
    other.show();
    other.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    if (minimised) {
        window.setWindowStates(Qt::WindowMinimized);
    }
    if (!before.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", before);
    }

    BringForward(&window, QByteArray(), token);
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    if (minimised) {
        QVERIFY(window.windowStates() & Qt::WindowMinimized);
        QVERIFY(!window.isActive());
    } else {
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
}

QTEST_MAIN(TestWindowActivation)
#include "test_window_activation.moc"
