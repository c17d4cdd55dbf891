// A program with no card library beside it, started by the binding tests in a
// working folder and with an LD_LIBRARY_PATH of their choosing. It makes every
// call twice and prints both OpenDevice answers; the loader's notes go to
// standard error.

#include <cstdio>

#include "card/K8055dLibrary.h"

int main() {
    card::K8055dLibrary card;
    const int first = card.OpenDevice(2);
    card.WriteAllDigital(31);
    card.OutputAnalogChannel(1, 255);
    card.WriteAllDigital(0);
    card.OutputAnalogChannel(1, 0);
    const int second = card.OpenDevice(2);
    std::printf("%d %d\n", first, second);
    return 0;
}
