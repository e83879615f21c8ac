// The clipboard holder against a real X server (Xvfb): what a pasting
// program receives for each target, MULTIPLE, requestors of the old kind,
// requests from before the take-over and malformed ones, a 1 MiB text; when
// it takes the clipboard and when not; the four ways it ends. Also what the
// program reads of the display to decide whether a holder is needed.

#include "clipboard/ClipboardHolder.h"
#include "clipboard/ClipboardKeeper.h"
#include "clipboard/SelectionReply.h"
#include "tests/clipboard/XServer.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A text with characters inside and outside Latin-1: "3,5 € é ž".
const std::string Mixed = "3,5 \xE2\x82\xAC \xC3\xA9 \xC5\xBE";

// A holder run in a thread of the test, on the test's display.
class THeldClipboard {
public:
    THeldClipboard(const std::string& display, std::string text, uint32_t from,
                   std::chrono::milliseconds lifetime = 60s)
        : FDisplay(display) {
        // The pointer leads into the object's own copy, so the caller's string may go while the
        // thread still runs.
        FRequest.Display = FDisplay.c_str();
        FRequest.Text = std::move(text);
        FRequest.From = from;
        FRequest.Lifetime = lifetime;
        // Runs on the holder's thread. A promise takes one value, so a second call would throw.
        FRequest.Holding = [this] { FHolding.set_value(); };
        // Started last, once the request is filled in, because the thread reads it at once.
        // launch::async forces a real thread; a deferred call would not run during the timed waits
        // below. The future is shared so that End() and the destructor can both ask it.
        FEnd = std::async(std::launch::async, [this] { return HoldClipboard(FRequest); }).share();
    }
    // Ends a holder still running the way any other copy would.
    ~THeldClipboard() {
        // A wait of 0 s merely asks whether the thread has ended. If it has, there may be no
        // display left to connect to, as after a killed server.
        if (FEnd.wait_for(0s) != std::future_status::ready) {
            TSelectionClient other(FDisplay);
            other.Own("CLIPBOARD");
            FEnd.wait_for(10s);
        }
    }

    // Call it once per object: get_future throws the second time. False means that the holder did
    // not report within 5 s, be it slow or ended without taking the clipboard.
    bool Holding() { return FHolding.get_future().wait_for(5s) == std::future_status::ready; }
    // Why it stopped, once it has (within 5 s).
    std::optional<THoldEnd> End() {
        // A holder that goes on too long gives nullopt, which equals no THoldEnd, so the test
        // fails instead of hanging here.
        if (FEnd.wait_for(5s) != std::future_status::ready) {
            return std::nullopt;
        }
        return FEnd.get();
    }

private:
    std::string FDisplay;
    THoldRequest FRequest;
    std::promise<void> FHolding;
    // Declared last and so destroyed first: the last future of a std::async call waits for its
    // thread, and the thread uses the request, the promise and the display's name above. Moving
    // this field up would let them go while the holder still runs.
    std::shared_future<THoldEnd> FEnd;
};

class ClipboardHolderTest : public ClipboardOnXServer {
protected:
    // A holder of text, taken from the program's window and holding.
    std::unique_ptr<THeldClipboard> Hold(const std::string& text) {
        // The program's window is named as the owner to take over from; SetUp made it the
        // clipboard's owner.
        auto held = std::make_unique<THeldClipboard>(Server->Display(), text, Program->Window());
        // A request made before the take-over would go to the program's window, which answers
        // none. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(held->Holding());
        return held;
    }
};

// What one target should bring. For a refused target the fields after Refused are not compared.
struct WireRow {
    const char* Name;
    const char* Target;
    bool Refused;
    const char* Type;
    int Format;
    std::string Bytes;              // format 8
    std::vector<const char*> Atoms; // format 32, type ATOM
};

class ClipboardHolderWireTest : public ClipboardHolderTest,
                                public ::testing::WithParamInterface<WireRow> {};

TEST_P(ClipboardHolderWireTest, AnswersAPastingProgram) {
    const WireRow& row = GetParam();
    const auto held = Hold(Mixed);
    const TConverted got = Paster->Convert(row.Target);
    // Has to end the test on a mismatch: the checks below read a property that a refusal does not
    // deliver.
    ASSERT_EQ(got.Refused, row.Refused);
    if (row.Refused) {
        return;
    }
    EXPECT_EQ(got.Property, Paster->Atom("_NUMERKA_PASTE"));
    EXPECT_EQ(got.Type, row.Type);
    EXPECT_EQ(got.Format, row.Format);
    EXPECT_EQ(got.Bytes, row.Bytes);
    std::vector<std::string> atoms;
    // A reply of format 8 leaves Values empty, so the list of atoms must then be empty as in the
    // row; for TARGETS it is compared in order as well.
    for (uint32_t atom : got.Values) {
        atoms.push_back(Paster->AtomName(atom));
    }
    EXPECT_EQ(atoms, std::vector<std::string>(row.Atoms.begin(), row.Atoms.end()));
}

// Mixed shows the conversion to Latin-1 character by character: the three bytes of the euro sign
// and the two of "ž" become one "?" each, and the two bytes C3 A9 of "é" become the single byte
// E9. TEXT leaves the choice of encoding to the owner, so its answer is typed STRING and not TEXT.
INSTANTIATE_TEST_SUITE_P(
    Targets, ClipboardHolderWireTest,
    ::testing::Values(WireRow{"utf8_string", "UTF8_STRING", false, "UTF8_STRING", 8, Mixed, {}},
                      WireRow{"text_plain", "text/plain", false, "text/plain", 8, Mixed, {}},
                      WireRow{"string_latin1", "STRING", false, "STRING", 8, "3,5 ? \xE9 ?", {}},
                      WireRow{"text_typed_string", "TEXT", false, "STRING", 8, "3,5 ? \xE9 ?", {}},
                      WireRow{"targets",
                              "TARGETS",
                              false,
                              "ATOM",
                              32,
                              "",
                              {"text/plain", "UTF8_STRING", "STRING", "TEXT", "TARGETS", "MULTIPLE",
                               "TIMESTAMP"}},
                      WireRow{"compound_text_refused", "COMPOUND_TEXT", true, "", 0, "", {}},
                      WireRow{"image_refused", "image/png", true, "", 0, "", {}},
                      WireRow{"save_targets_refused", "SAVE_TARGETS", true, "", 0, "", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClipboardHolderTest, AnswersARequestorOfTheOldKindInTheTargetsProperty) {
    const auto held = Hold("51");
    // The empty name sends None as the property. The convention for such requestors is that the
    // owner stores the answer in the property named like the target, here UTF8_STRING.
    const TConverted got = Paster->Convert("UTF8_STRING", "");
    ASSERT_FALSE(got.Refused);
    EXPECT_EQ(got.Property, Paster->Atom("UTF8_STRING"));
    EXPECT_EQ(got.Bytes, "51");
}

TEST_F(ClipboardHolderTest, RefusesRequestsFromBeforeItTookTheClipboard) {
    const auto held = Hold("51");
    const TConverted stamp = Paster->Convert("TIMESTAMP");
    ASSERT_EQ(stamp.Type, "INTEGER");
    ASSERT_EQ(stamp.Values.size(), 1u);
    const xcb_timestamp_t ownedSince = stamp.Values[0];
    // XCB_CURRENT_TIME is 0 and stands for "now"; an owner has to report the real time from which
    // it held the selection, or the comparisons below would mean nothing.
    ASSERT_NE(ownedSince, XCB_CURRENT_TIME);
    EXPECT_LE(ownedSince, Paster->ServerTime());

    // Server times count milliseconds. If the holder took the clipboard at 5000, a request stamped
    // 4999 is refused and one stamped 5000 is served; XCB_CURRENT_TIME is served too, though its
    // value 0 is the smaller number.
    EXPECT_TRUE(Paster->Convert("UTF8_STRING", "_NUMERKA_PASTE", ownedSince - 1).Refused);
    EXPECT_EQ(Paster->Convert("UTF8_STRING", "_NUMERKA_PASTE", ownedSince).Bytes, "51");
    EXPECT_EQ(Paster->Convert("UTF8_STRING", "_NUMERKA_PASTE", XCB_CURRENT_TIME).Bytes, "51");
}

// Writes pairs (target, property) into the paster's property for MULTIPLE.
void SetPairs(TSelectionClient& client, const std::string& property,
              const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<uint32_t> atoms;
    // The pairs lie flat in the property: target, property, target, property. Two pairs make four
    // atoms.
    for (const auto& [target, into] : pairs) {
        atoms.push_back(client.Atom(target));
        atoms.push_back(client.Atom(into));
    }
    // The length counts 32-bit items, not bytes. Replacing rather than appending matters to a test
    // that sets the same property twice, as its first list must not stay in front of the second.
    xcb_change_property(client.Connection(), XCB_PROP_MODE_REPLACE, client.Window(),
                        client.Atom(property), client.Atom("ATOM_PAIR"), 32, uint32_t(atoms.size()),
                        atoms.data());
    // The server handles one connection's requests in order, so the pairs are in place before a
    // Convert() sent next on this client.
    xcb_flush(client.Connection());
}

TEST_F(ClipboardHolderTest, MultipleConvertsEachPairAndMarksTheRefused) {
    const auto held = Hold(Mixed);
    SetPairs(*Paster, "_NUMERKA_PAIRS",
             {{"UTF8_STRING", "_NUMERKA_ONE"},
              {"image/png", "_NUMERKA_TWO"},
              {"STRING", "_NUMERKA_THREE"},
              {"MULTIPLE", "_NUMERKA_FOUR"}});
    // Convert() reads back the property that held the pairs, so Values shows the list as the
    // holder left it.
    const TConverted got = Paster->Convert("MULTIPLE", "_NUMERKA_PAIRS");
    ASSERT_FALSE(got.Refused);
    EXPECT_EQ(got.Property, Paster->Atom("_NUMERKA_PAIRS"));
    EXPECT_EQ(got.Type, "ATOM_PAIR");
    const std::vector<uint32_t> expected{Paster->Atom("UTF8_STRING"),
                                         Paster->Atom("_NUMERKA_ONE"),
                                         XCB_NONE,
                                         Paster->Atom("_NUMERKA_TWO"),
                                         Paster->Atom("STRING"),
                                         Paster->Atom("_NUMERKA_THREE"),
                                         XCB_NONE,
                                         Paster->Atom("_NUMERKA_FOUR")};
    // A refused pair has its target replaced by None and keeps its property. That befalls
    // image/png, which the holder cannot supply, and the MULTIPLE nested within MULTIPLE.
    EXPECT_EQ(got.Values, expected);

    TConverted one, two, three;
    Paster->ReadProperty(Paster->Atom("_NUMERKA_ONE"), one);
    Paster->ReadProperty(Paster->Atom("_NUMERKA_TWO"), two);
    Paster->ReadProperty(Paster->Atom("_NUMERKA_THREE"), three);
    EXPECT_EQ(one.Bytes, Mixed);
    EXPECT_EQ(one.Type, "UTF8_STRING");
    // Reading a property that does not exist gives format 0. The paster's window is new for each
    // test, so nothing can be left there from an earlier one.
    EXPECT_EQ(two.Format, 0) << "a refused pair's property stays unset";
    EXPECT_EQ(three.Bytes, Latin1Text(Mixed));
    EXPECT_EQ(three.Type, "STRING");
}

TEST_F(ClipboardHolderTest, RefusesMultipleWithoutPairsOrWithTooMany) {
    const auto held = Hold("51");
    EXPECT_TRUE(Paster->Convert("MULTIPLE", "").Refused) << "no property for the pairs";
    EXPECT_TRUE(Paster->Convert("MULTIPLE", "_NUMERKA_ABSENT").Refused) << "no pairs there";
    // The limit lies between 64 and 65 pairs, that is 128 and 130 atoms. The pairs may all be
    // alike, since their number is what counts here.
    std::vector<std::pair<std::string, std::string>> many(65, {"UTF8_STRING", "_NUMERKA_ONE"});
    SetPairs(*Paster, "_NUMERKA_PAIRS", many);
    EXPECT_TRUE(Paster->Convert("MULTIPLE", "_NUMERKA_PAIRS").Refused);
    many.resize(64);
    SetPairs(*Paster, "_NUMERKA_PAIRS", many);
    EXPECT_FALSE(Paster->Convert("MULTIPLE", "_NUMERKA_PAIRS").Refused);
}

// A SelectionRequest made up by a client and sent straight to the holder's
// window.
void SendRequest(TSelectionClient& from, xcb_window_t holder, xcb_window_t owner,
                 xcb_window_t requestor, const std::string& selection, const std::string& target,
                 const std::string& property) {
    // The owner field is given apart from the window that receives the event, so that a request
    // can name an owner other than the holder.
    xcb_selection_request_event_t request{};
    request.response_type = XCB_SELECTION_REQUEST;
    request.time = XCB_CURRENT_TIME;
    request.owner = owner;
    request.requestor = requestor;
    request.selection = from.Atom(selection);
    request.target = from.Atom(target);
    request.property = from.Atom(property);
    // With an empty event mask the server delivers the event to the client that created the
    // destination window, which is the holder.
    xcb_send_event(from.Connection(), 0, holder, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(from.Connection());
}

TEST_F(ClipboardHolderTest, SurvivesMadeUpRequestsAndRefusesWhatIsNotItsClipboard) {
    const auto held = Hold("51");
    const xcb_window_t holder = Paster->Owner("CLIPBOARD");
    // Makes sure the clipboard has passed to a window of the holder's own; otherwise the requests
    // below would go to the program.
    ASSERT_NE(holder, Program->Window());

    // For windows that do not exist: the answers fail at the server.
    const xcb_window_t nowhere = Paster->Window() + 77;
    // None of these three can be answered to the paster. The server's errors go to the holder's
    // connection, and it has to outlive them to serve the requests that follow.
    SendRequest(*Paster, holder, holder, nowhere, "CLIPBOARD", "UTF8_STRING", "_NUMERKA_PASTE");
    SendRequest(*Paster, holder, holder, nowhere, "CLIPBOARD", "MULTIPLE", "_NUMERKA_PASTE");
    SendRequest(*Paster, holder, holder, XCB_NONE, "CLIPBOARD", "TARGETS", "_NUMERKA_PASTE");

    // Another selection, or another owner named: refused.
    SendRequest(*Paster, holder, holder, Paster->Window(), "PRIMARY", "UTF8_STRING",
                "_NUMERKA_PASTE");
    EXPECT_TRUE(Paster->ReadAnswer().Refused) << "PRIMARY is not the holder's";
    SendRequest(*Paster, holder, Paster->Window(), Paster->Window(), "CLIPBOARD", "UTF8_STRING",
                "_NUMERKA_PASTE");
    EXPECT_TRUE(Paster->ReadAnswer().Refused) << "the request names another owner";

    // The holder goes on, and answers as before.
    EXPECT_EQ(Paster->Convert("UTF8_STRING").Bytes, "51");
    // Events reach the holder in the order sent, so its answer to the Convert() above shows that
    // it got through the made-up requests; the same window shows that it did not have to take the
    // clipboard anew.
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), holder);
}

TEST_F(ClipboardHolderTest, ServesAMebibyteWhole) {
    std::string text;
    // Each round adds 15 bytes, so the loop stops at 69906 rounds with 1048590 bytes, just over 1
    // MiB.
    while (text.size() < (1u << 20)) {
        text += "12345*(6789-1)+";
    }
    const auto held = Hold(text);
    const TConverted got = Paster->Convert("UTF8_STRING");
    ASSERT_FALSE(got.Refused);
    // The text has to arrive in one property: Convert() reads a single one and knows no transfer
    // in pieces, so an answer of that kind would fail here by its size.
    EXPECT_EQ(got.Bytes.size(), text.size());
    // Compared as a bool, so that a failure does not print both texts of a mebibyte.
    EXPECT_TRUE(got.Bytes == text);
}

TEST_F(ClipboardHolderTest, EndsWhenAnotherClientCopies) {
    const auto held = Hold("51");
    const xcb_window_t holder = Paster->Owner("CLIPBOARD");
    // The server tells the old owner of its loss with a SelectionClear; that is what ends the
    // holder.
    Paster->Own("CLIPBOARD");
    EXPECT_EQ(held->End(), THoldEnd::Replaced);
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), Paster->Window());
    EXPECT_NE(holder, Paster->Window());
}

TEST_F(ClipboardHolderTest, IgnoresAMadeUpSelectionClear) {
    const auto held = Hold("51");
    const xcb_window_t holder = Paster->Owner("CLIPBOARD");
    // Sent by a client, so the server sets the top bit of response_type as it passes the event on,
    // and ownership does not change. A holder that took it at its word would end while it still
    // owns the clipboard.
    xcb_selection_clear_event_t clear{};
    clear.response_type = XCB_SELECTION_CLEAR;
    clear.owner = holder;
    clear.selection = Paster->Atom("CLIPBOARD");
    xcb_send_event(Paster->Connection(), 0, holder, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&clear));
    xcb_flush(Paster->Connection());
    // Still there: it answers, and owns the clipboard.
    EXPECT_EQ(Paster->Convert("UTF8_STRING").Bytes, "51");
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), holder);
}

struct TakeOverRow {
    const char* Name;
    // Who owns the clipboard as the holder starts. SetUp has made it the program already, so that
    // row needs no step of its own.
    const char* OwnerBefore; // "program", "nobody" or "paster"
    bool Taken;
};

class ClipboardHolderTakeOverTest : public ClipboardHolderTest,
                                    public ::testing::WithParamInterface<TakeOverRow> {};

TEST_P(ClipboardHolderTakeOverTest, TakesTheClipboardOnlyWhereNoNewerCopyIsLost) {
    const std::string owner = GetParam().OwnerBefore;
    if (owner == "nobody") {
        Program->Disown("CLIPBOARD"); // the program ended before the holder was ready
    } else if (owner == "paster") {
        Paster->Own("CLIPBOARD"); // a copy elsewhere came first
    }
    // Built directly and not through Hold(), which expects the take-over to succeed. All rows name
    // the program's window: the holder may take the clipboard from that window or from no one, and
    // from no other owner.
    THeldClipboard held(Server->Display(), "51", Program->Window());
    if (GetParam().Taken) {
        ASSERT_TRUE(held.Holding());
        EXPECT_EQ(Paster->Convert("UTF8_STRING").Bytes, "51");
    } else {
        // A holder that declines ends by itself, so its end is waited for here and not its report
        // of holding.
        EXPECT_EQ(held.End(), THoldEnd::NotTaken);
        EXPECT_EQ(Paster->Owner("CLIPBOARD"), Paster->Window()) << "the newer copy stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, ClipboardHolderTakeOverTest,
                         ::testing::Values(TakeOverRow{"from_the_programs_window", "program", true},
                                           TakeOverRow{"when_no_one_owns_it", "nobody", true},
                                           TakeOverRow{"not_from_another_client", "paster", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClipboardHolderTest, EndsAtItsLifetimeAndLeavesTheClipboardEmpty) {
    // The 300 ms are far below the 5 s that End() waits, so a holder that overlooks its lifetime
    // shows as nullopt.
    THeldClipboard held(Server->Display(), "51", Program->Window(), 300ms);
    ASSERT_TRUE(held.Holding());
    EXPECT_EQ(held.End(), THoldEnd::TimeUp);
    // The server drops a selection's owner when the owner's window or connection goes, so no one
    // is left once the holder has ended.
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), xcb_window_t(XCB_NONE));
}

TEST_F(ClipboardHolderTest, ReportsADisplayItCannotReach) {
    THeldClipboard held("/nonexistent/numerka:0", "51", Program->Window());
    // The end must be told apart from NotTaken: no server was reached, so nothing is known about
    // the owner.
    EXPECT_EQ(held.End(), THoldEnd::NoDisplay);
}

TEST(ClipboardHolderDisplayTest, EndsWhenTheDisplayCloses) {
    // Killing the suite's shared server would take it from the tests that follow.
    TXServer server;
    if (!server.Start()) {
        GTEST_SKIP() << "no Xvfb (scripts/deps.sh test installs it)";
    }
    TSelectionClient program(server.Display());
    program.Own("CLIPBOARD");
    THeldClipboard held(server.Display(), "51", program.Window());
    ASSERT_TRUE(held.Holding());
    // End() below waits for the thread, so the destructor of held finds it finished and does not
    // try to connect to the server that is gone.
    server.Kill();
    EXPECT_EQ(held.End(), THoldEnd::DisplayClosed);
}

// What the closing program reads of the display. A server of its own: the
// test sets a manager and a window manager, which stay.
TEST(ClipboardDesktopTest, ReadsTheManagerAndTheWindowManagersName) {
    TXServer server;
    if (!server.Start()) {
        GTEST_SKIP() << "no Xvfb (scripts/deps.sh test installs it)";
    }
    TSelectionClient reader(server.Display());
    TSelectionClient wm(server.Display());
    // The state before anything is set, so that the later answers can come from nothing but the
    // steps in between.
    EXPECT_FALSE(ReadClipboardDesktop(reader.Connection()).ManagerRuns);
    EXPECT_EQ(ReadClipboardDesktop(reader.Connection()).WindowManager, "");

    // A window manager names itself on its check window, which names itself.
    const xcb_atom_t check = wm.Atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t window = wm.Window();
    // Points the check property of one window at another. The root names the check window and the
    // check window names itself; both links are needed for the name to count.
    auto setCheck = [&](xcb_window_t on, xcb_window_t to) {
        xcb_change_property(wm.Connection(), XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32,
                            1, &to);
    };
    const std::string name = "Mutter";
    xcb_change_property(wm.Connection(), XCB_PROP_MODE_REPLACE, window, wm.Atom("_NET_WM_NAME"),
                        wm.Atom("UTF8_STRING"), 8, uint32_t(name.size()), name.data());
    setCheck(wm.Root(), window);
    setCheck(window, window);
    // The reader is on another connection, and the server promises no order between connections.
    // Without this round trip the reader could look before the properties are set.
    wm.Sync();
    EXPECT_EQ(ReadClipboardDesktop(reader.Connection()).WindowManager, "Mutter");

    // A check window that no longer names itself is a window manager's leftover.
    setCheck(window, wm.Root());
    wm.Sync();
    // The name is still stored on the window and the root still points there; the broken link
    // alone makes it void.
    EXPECT_EQ(ReadClipboardDesktop(reader.Connection()).WindowManager, "");

    // Own() ends with a round trip of its own, so no Sync() is needed before the reader looks.
    wm.Own("CLIPBOARD_MANAGER");
    EXPECT_TRUE(ReadClipboardDesktop(reader.Connection()).ManagerRuns);
}

// What the closing program reads where the names it looks for were never
// used: a display no window manager or clipboard manager ever ran on, nor
// any copy made. The look makes none of those atoms, and a name the server
// lacks means that nothing of it was set: a name typed STRING is no
// UTF8_STRING one because UTF8_STRING does not exist. A server of its own
// per row: atoms, once made, stay.
struct LookUpRow {
    const char* Name;
    bool CheckWindow;     // a window manager's check window names itself
    // STRING is among the atoms predefined by the X protocol, so using it as the type brings no
    // UTF8_STRING into being.
    const char* NameType; // the type of its _NET_WM_NAME; nullptr: none set
};

class ClipboardDesktopLookUpTest : public ::testing::TestWithParam<LookUpRow> {};

TEST_P(ClipboardDesktopLookUpTest, MakesNoAtom) {
    const LookUpRow& row = GetParam();
    TXServer server;
    if (!server.Start()) {
        GTEST_SKIP() << "no Xvfb (scripts/deps.sh test installs it)";
    }
    TSelectionClient reader(server.Display());
    TSelectionClient wm(server.Display());
    ASSERT_FALSE(reader.Broken());
    ASSERT_FALSE(wm.Broken());
    if (row.CheckWindow) {
        const xcb_atom_t check = wm.Atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_window_t window = wm.Window();
        // The root and the window both get the window's id, which makes a valid check window; what
        // the row leaves out is then the name, not the link.
        for (const xcb_window_t on : {wm.Root(), window}) {
            xcb_change_property(wm.Connection(), XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW,
                                32, 1, &window);
        }
    }
    if (row.NameType) {
        const std::string name = "Openbox";
        xcb_change_property(wm.Connection(), XCB_PROP_MODE_REPLACE, wm.Window(),
                            wm.Atom("_NET_WM_NAME"), wm.Atom(row.NameType), 8,
                            uint32_t(name.size()), name.data());
    }
    wm.Sync();
    // Counted after the setting up, whose own Atom() calls do make atoms. The counting asks for
    // names by number and adds none itself.
    const uint32_t atoms = reader.AtomCount();

    const TClipboardDesktop desktop = ReadClipboardDesktop(reader.Connection());
    EXPECT_FALSE(desktop.ManagerRuns);
    EXPECT_EQ(desktop.WindowManager, "") << "no name typed UTF8_STRING was set";
    // The look for the clipboard's window comes under the same rule, so it is made before the
    // second count.
    EXPECT_EQ(OwnClipboardWindow(reader.Connection()), uint32_t(XCB_NONE));

    EXPECT_EQ(reader.AtomCount(), atoms) << "a look made an atom";
}

INSTANTIATE_TEST_SUITE_P(Displays, ClipboardDesktopLookUpTest,
                         ::testing::Values(LookUpRow{"nothing_ever_ran", false, nullptr},
                                           LookUpRow{"check_window_without_a_name", true, nullptr},
                                           LookUpRow{"name_typed_string_only", true, "STRING"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClipboardHolderTest, FindsTheClipboardWindowOnlyOnTheConnectionThatMadeIt) {
    EXPECT_EQ(OwnClipboardWindow(Program->Connection()), Program->Window());
    // The clipboard has an owner here, but the window belongs to the other connection; the
    // function reports a window of the connection it is given, and None for a stranger's.
    EXPECT_EQ(OwnClipboardWindow(Paster->Connection()), uint32_t(XCB_NONE));
    Paster->Own("CLIPBOARD");
    // The answer follows the server's present owner and not what the program last knew, so a
    // program that has lost the clipboard does not take itself for the owner.
    EXPECT_EQ(OwnClipboardWindow(Program->Connection()), uint32_t(XCB_NONE))
        << "the program has not heard yet that another client took it";
    EXPECT_EQ(OwnClipboardWindow(Paster->Connection()), Paster->Window());
}

} // namespace
