// numerka-calc: see cli/NumerkaCalc.h.

#include "cli/NumerkaCalc.h"
#include "engine/DecimalMark.h"
#include "engine/Extended.h"

#include <iostream>
#include <new>

int main(int argc, char** argv) {
    ResetFloatEnvironment();
    // Must come before RunNumerkaCalc, so that --decimal-mark can override the mark set here.
    UpdateDecimalMark();
    std::ios::sync_with_stdio(false);
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return RunNumerkaCalc(args, std::cin, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // Sends out the lines finished so far before the message.
        std::cout.flush();
        std::cerr << "numerka-calc: out of memory\n";
        return 1;
    }
}
