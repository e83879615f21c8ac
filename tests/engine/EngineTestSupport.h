#pragma once
// Helpers shared by the engine and command-line tests.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

// Sets DecimalMark for one test and puts the old one back.
class MarkGuard {
public:
    explicit MarkGuard(char mark) : FSaved(DecimalMark) { DecimalMark = mark; }
    ~MarkGuard() { DecimalMark = FSaved; }
    MarkGuard(const MarkGuard&) = delete;
    MarkGuard& operator=(const MarkGuard&) = delete;

private:
    char FSaved;
};

// Runs f and checks that it raises exactly the class E (not a subclass, not
// another class) with exactly the given message.
template <class E, class F> void ExpectFault(F&& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no exception; expected " << typeid(E).name() << " \"" << message << "\"";
    } catch (const std::exception& e) {
        EXPECT_TRUE(typeid(e) == typeid(E)) << "raised " << typeid(e).name() << ": " << e.what();
        // Message() keeps NUL bytes that what() would cut off.
        const auto* ours = dynamic_cast<const Exception*>(&e);
        EXPECT_EQ(ours != nullptr ? ours->Message() : std::string(e.what()), message);
    }
}

// n copies of piece.
inline std::string Repeat(const std::string& piece, std::size_t n) {
    std::string text;
    text.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        text += piece;
    return text;
}
