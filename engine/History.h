#pragma once
// The history of calculated input texts, newest last, at most four entries;
// with a cursor and a browsing flag for stepping through it. Qt-free.

#include <optional>
#include <string>
#include <vector>

class THistory {
public:
    // The recorded texts, oldest first. Never the same text twice in a row.
    const std::vector<std::string>& History() const { return FHistory; }
    // The cursor, counted from the newest end: 1 is the newest entry; the entry
    // on display while stepping is History()[History().size() - HistoryPos()].
    int HistoryPos() const { return FHistoryPos; }
    // True from the first step until the next Reset; while it is true the
    // callers record nothing.
    bool HistoryBrowsing() const { return FHistoryBrowsing; }

    // Drops the oldest entry of a full list first, then appends text unless it
    // equals the newest entry, so repeating the newest text on a full list
    // leaves three entries:
    //   {a, b, c, d} + "d" -> {b, c, d};   {a, b} + "b" -> {a, b}
    void RecordHistory(const std::string& text);

    // Ends browsing: HistoryBrowsing := false, HistoryPos := 1.
    void Reset();

    // The entry one older than the one on display, with browsing switched on
    // and the cursor moved to it; nothing (and no change) at the oldest entry.
    //   {a, b, c}, pos 1: StepBack() -> "b" (pos 2), "a" (pos 3), nothing
    std::optional<std::string> StepBack();
    // The entry one newer, likewise; nothing at the newest entry (pos 1).
    std::optional<std::string> StepForward();

    // The capacity of the list.
    static constexpr std::size_t MaxEntries = 4;

private:
    std::vector<std::string> FHistory;
    int FHistoryPos = 1;
    bool FHistoryBrowsing = false;
};
