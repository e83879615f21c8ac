// ReadNumber on arbitrary bytes: it returns a value or raises EConvertError
// whose message quotes the whole text; nothing else escapes.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    DecimalMark = (in.Byte() & 1) ? ',' : '.';
    const std::string text = in.Rest();
    try {
        const Extended v = ReadNumber(text);
        if (v != v)
            FuzzFail("ReadNumber returned NaN");
        if (v - v != 0)
            FuzzFail("ReadNumber returned an infinity");
    } catch (const EConvertError& e) {
        if (e.Message() != "'" + text + "' is not a valid floating point value")
            FuzzFail("wrong message: " + e.Message());
    }
    return 0;
}
