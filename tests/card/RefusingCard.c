/* A libk8055d.so that must never be loaded: the tests put it in the probe's
   working folder, where only a careless lookup would find it. Loading it ends
   the process at once, before any call could answer. */

#include <stdio.h>
#include <stdlib.h>

#include "k8055d.h"

__attribute__((constructor)) static void RefuseToLoad(void) {
    fputs("libk8055d.so was loaded from the working folder\n", stderr);
    abort();
}

int OpenDevice(int address) {
    (void)address;
    abort();
}

void WriteAllDigital(int word) {
    (void)word;
    abort();
}

void OutputAnalogChannel(int channel, int level) {
    (void)channel;
    (void)level;
    abort();
}
