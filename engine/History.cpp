#include "engine/History.h"

void THistory::RecordHistory(const std::string& text) {
    // The oldest entry goes before the comparison: a full list shrinks by one
    // when the newest text is recorded again.
    if (FHistory.size() >= MaxEntries) {
        FHistory.erase(FHistory.begin());
    }
    if (FHistory.empty() || FHistory.back() != text) {
        FHistory.push_back(text);
    }
}

void THistory::Reset() {
    FHistoryBrowsing = false;
    FHistoryPos = 1;
}

std::optional<std::string> THistory::StepBack() {
    const int n = static_cast<int>(FHistory.size());
    if (FHistoryPos >= n) {
        return std::nullopt;
    }
    FHistoryBrowsing = true;
    const int index = n - FHistoryPos - 1;
    ++FHistoryPos;
    return FHistory[static_cast<std::size_t>(index)];
}

std::optional<std::string> THistory::StepForward() {
    const int n = static_cast<int>(FHistory.size());
    // The list does not change while browsing, so a cursor above 1 always
    // names an existing entry; the bound keeps it so should it ever not.
    if (FHistoryPos <= 1 || FHistoryPos > n) {
        return std::nullopt;
    }
    FHistoryBrowsing = true;
    const int index = n - FHistoryPos + 1;
    --FHistoryPos;
    return FHistory[static_cast<std::size_t>(index)];
}
