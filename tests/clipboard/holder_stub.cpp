// A program that is nothing but the holder's entry, as numerka's main()
// begins: the holder-process tests start it in place of numerka. With
// NUMERKA_TEST_HOLDER_STALL set it stalls first, as a holder that never
// answers would.

#include "clipboard/HolderProcess.h"

#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (!IsHolderCall(argc, argv)) {
        return 3;
    }
    if (std::getenv("NUMERKA_TEST_HOLDER_STALL")) {
        ::sleep(30);
    }
    return RunHolderProcess(argc, argv);
}
