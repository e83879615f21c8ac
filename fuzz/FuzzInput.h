#pragma once
// Reading structured values off a fuzzer's byte string.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    bool Empty() const { return FPos >= FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    // The next n bytes (fewer at the end).
    std::string Bytes(size_t n) {
        n = std::min(n, FSize - FPos);
        std::string s(reinterpret_cast<const char*>(FData + FPos), n);
        FPos += n;
        return s;
    }
    std::string Rest() { return Bytes(FSize - FPos); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Stops the run with a message that libFuzzer shows with the crashing input.
[[noreturn]] inline void FuzzFail(const std::string& what) {
    fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what.c_str());
    abort();
}
