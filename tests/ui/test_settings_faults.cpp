// Both windows while the settings file changes under them: it vanishes, turns
// into a directory or another kind of file, is replaced by a different file,
// or is no settings file at all at the start. Reads give the defaults, a
// refused write at close shows one error box and the program still ends, and
// nothing else in the file is lost.

#include "settings/IniProfile.h"
#include "tests/ui/MainWindowSupport.h"

#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QByteArray ReadAll(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool WriteAll(const fs::path& path, const QByteArray& content) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// size bytes of every value 0 to 255 in a fixed pseudo-random order, with no
// section header anywhere: what a damaged or foreign file holds.
QByteArray Garbage(int size) {
    QByteArray bytes;
    bytes.reserve(size);
    std::uint32_t state = 0x2545F491u;
    while (bytes.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const char byte = static_cast<char>(state & 0xFF);
        bytes.append(byte == '[' ? '\0' : byte);
    }
    return bytes;
}

QString RefusedText(const fs::path& path) {
    return QStringLiteral("Unable to write to %1.").arg(QString::fromStdString(path.string()));
}

// What stands at the settings path when the program starts.
enum class StartState { Directory, Garbage, LongLine, LineFillingTheBound, Fifo, LinkLoop };

} // namespace

Q_DECLARE_METATYPE(StartState)

class TestSettingsFaults : public WindowTest {
    Q_OBJECT

private:
    fs::path Path() const { return FSettings->Path(); }

    // Creates both windows as start-up does and shows the main window.
    void Open() { OpenWindows(Path()); }

    // Closes the main window as the user does; true when it went.
    bool Close() {
        QPointer<TfrmMain> window = frmMain;
        const bool closed = frmMain->close();
        return closed && window && !window->isVisible();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() { QVERIFY(PrepareTest()); }

    void cleanup() {
        ReleaseWindows();
        // The temporary folder removes whatever the test left at the path.
        std::error_code ignored;
        fs::remove_all(Path(), ignored);
        FinishTest();
    }

    // State: both windows open with settings read from the file (position
    // 40, 50, on top, tips shown).
    // Action: the file is deleted, then the main window is closed.
    // Expected: a fresh file with the section and the four keys, in the order
    // of the writes, holding the values of this run; no box.
    void deletedWhileOpen() {
        QVERIFY(FSettings->Write("[WindowSetting]\nLeftPossitions=40\nTopPossitions=50\n"
                                 "StayOnTop=1\nShowTips=1\n"));
        Open();
        QCOMPARE(frmMain->pos(), QPoint(40, 50));
        QVERIFY(frmMain->spbAlwaysOnTop->isChecked());
        QVERIFY(FrmTips->isVisible());
        QVERIFY(fs::remove(Path()));

        QVERIFY(Close());
        QCOMPARE(ReadAll(Path()), QByteArray("[WindowSetting]\nLeftPossitions=40\n"
                                             "TopPossitions=50\nStayOnTop=1\nShowTips=1\n"));
        QVERIFY(FrmTips == nullptr);
        QVERIFY(FBoxes->Texts().isEmpty());
    }

    // State: both windows open, the tips window shown.
    // Action: the file is replaced by a directory of the same name, then the
    // main window is closed.
    // Expected: one box "Unable to write to <path>."; the window closes all
    // the same, the tips window is released without a second box, and the
    // directory stays as it was, empty.
    void turnsIntoADirectory() {
        QVERIFY(FSettings->Write("[WindowSetting]\nShowTips=1\n"));
        Open();
        QPointer<TFrmTips> tips = FrmTips;
        QVERIFY(tips->isVisible());
        QVERIFY(fs::remove(Path()));
        QVERIFY(fs::create_directory(Path()));

        QVERIFY(Close());
        QCOMPARE(FBoxes->Texts(), QStringList{RefusedText(Path())});
        QVERIFY(tips.isNull());
        QVERIFY(FrmTips == nullptr);
        QVERIFY(fs::is_directory(Path()));
        QVERIFY(fs::is_empty(Path()));
    }

    // State: both windows open with settings from the file (position 40, 50,
    // not on top, the tips window switched off).
    // Action: another file is renamed over the settings file, as an editor
    // saves: other sections, a comment, the same key name in another section,
    // the section name in other letter case, CR LF line ends. Then the main
    // window is closed.
    // Expected: only the four keys of WindowSetting are written into the new
    // file, existing lines in place and missing keys at the end of the
    // section; every other byte of the new file is kept.
    void replacedWhileOpen() {
        QVERIFY(FSettings->Write("[WindowSetting]\nLeftPossitions=40\nTopPossitions=50\n"
                                 "StayOnTop=0\nShowTips=0\n"));
        Open();
        QCOMPARE(frmMain->pos(), QPoint(40, 50));
        QVERIFY(!FrmTips->isVisible());

        const fs::path replacement = Path().string() + ".new";
        QVERIFY(WriteAll(replacement, "; written by hand\r\n"
                                      "[Other]\r\n"
                                      "LeftPossitions=1\r\n"
                                      "\r\n"
                                      "[windowsetting]\r\n"
                                      "lefTPossitions = 7\r\n"
                                      "StayOnTop=1\r\n"
                                      "Extra=keep\r\n"
                                      "\r\n"
                                      "[Last]\r\n"
                                      "X=1\r\n"));
        fs::rename(replacement, Path());

        QVERIFY(Close());
        QCOMPARE(ReadAll(Path()), QByteArray("; written by hand\r\n"
                                             "[Other]\r\n"
                                             "LeftPossitions=1\r\n"
                                             "\r\n"
                                             "[windowsetting]\r\n"
                                             "lefTPossitions = 40\r\n"
                                             "StayOnTop=0\r\n"
                                             "Extra=keep\r\n"
                                             "TopPossitions=50\r\n"
                                             "ShowTips=0\r\n"
                                             "\r\n"
                                             "[Last]\r\n"
                                             "X=1\r\n"));
        QVERIFY(FBoxes->Texts().isEmpty());
    }

    // State: no settings file at the start but something else at its path.
    // Action: start, then close the main window.
    // Expected: no box at the start and both windows with the defaults (200,
    // 200, not on top, tips shown); at the close either the settings appended
    // to the foreign file with all its bytes kept, or, where no file can be
    // written, one box and the program ends all the same.
    void startWithoutUsableFile_data() {
        QTest::addColumn<StartState>("state");
        QTest::addColumn<bool>("writable");
        QTest::newRow("a_directory") << StartState::Directory << false;
        QTest::newRow("64_kib_of_binary_garbage") << StartState::Garbage << true;
        QTest::newRow("one_line_of_almost_1_mib") << StartState::LongLine << true;
        // The settings would make the file larger than a settings file may be.
        QTest::newRow("one_line_of_1_mib") << StartState::LineFillingTheBound << false;
        QTest::newRow("a_fifo_no_one_writes_to") << StartState::Fifo << false;
        QTest::newRow("a_symbolic_link_to_itself") << StartState::LinkLoop << false;
    }
    void startWithoutUsableFile() {
        QFETCH(StartState, state);
        QFETCH(bool, writable);
        QByteArray before;
        switch (state) {
        case StartState::Directory:
            QVERIFY(fs::create_directory(Path()));
            break;
        case StartState::Garbage:
            before = Garbage(64 * 1024);
            break;
        case StartState::LongLine:
            before = QByteArray(int(kProfileMaxSize) - 1024, 'x');
            break;
        case StartState::LineFillingTheBound:
            before = QByteArray(int(kProfileMaxSize), 'x');
            break;
        case StartState::Fifo:
            QCOMPARE(::mkfifo(Path().c_str(), 0600), 0);
            break;
        case StartState::LinkLoop:
            fs::create_symlink(Path(), Path());
            break;
        }
        if (!before.isEmpty()) {
            QVERIFY(FSettings->Write(before));
        }

        Open();
        QVERIFY(FBoxes->Texts().isEmpty());
        QCOMPARE(frmMain->pos(), QPoint(200, 200));
        QVERIFY(!frmMain->spbAlwaysOnTop->isChecked());
        QVERIFY(!frmMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(FrmTips->isVisible());
        QVERIFY(!FrmTips->CheckBox1->isChecked());

        QVERIFY(Close());
        QVERIFY(FrmTips == nullptr);
        if (writable) {
            QVERIFY(FBoxes->Texts().isEmpty());
            const QByteArray after = ReadAll(Path());
            QVERIFY(after.startsWith(before));
            const QByteArray added = after.mid(before.size());
            QVERIFY2(added.endsWith("[WindowSetting]\nLeftPossitions=200\nTopPossitions=200\n"
                                    "StayOnTop=0\nShowTips=1\n"),
                     added.left(200).constData());
            // At most a line end closes the foreign last line.
            QVERIFY(added.size() <= 79);
        } else {
            QCOMPARE(FBoxes->Texts(), QStringList{RefusedText(Path())});
        }
    }
};

QTEST_MAIN(TestSettingsFaults)
#include "test_settings_faults.moc"
