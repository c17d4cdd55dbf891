/* A libk8055d.so that keeps a transcript of the calls it gets, so a test can load
   it the way the player does and read back what arrived. OpenDevice answers the
   address it was given. Built a second time with one function left out
   (LACKS_<name>) to test how the loader copes. */

#include <stdio.h>
#include <string.h>

#include "k8055d.h"

static char transcript[4096];

static void Record(const char* call) { strncat(transcript, call, sizeof transcript - strlen(transcript) - 1); }

/* The calls so far, each as "Name(arguments);". */
K8055D_API const char* FakeCardCalls(void);
const char* FakeCardCalls(void) { return transcript; }

#ifndef LACKS_OpenDevice
int OpenDevice(int address) {
    char call[64];
    snprintf(call, sizeof call, "OpenDevice(%d);", address);
    Record(call);
    return address;
}
#endif

#ifndef LACKS_WriteAllDigital
void WriteAllDigital(int word) {
    char call[64];
    snprintf(call, sizeof call, "WriteAllDigital(%d);", word);
    Record(call);
}
#endif

#ifndef LACKS_OutputAnalogChannel
void OutputAnalogChannel(int channel, int level) {
    char call[64];
    snprintf(call, sizeof call, "OutputAnalogChannel(%d,%d);", channel, level);
    Record(call);
}
#endif
