/* A libk8055d.so that keeps a transcript of the calls it gets, so a test can load
   it the way the player does and read back what arrived. OpenDevice answers the
   address it was given; as in the real library, writes while that was not 0..3,
   or before any open, are dropped ("dropped word 31"). Built a second time with
   one function left out (LACKS_<name>) to test how the loader copes. */

#include <string.h>

#include "k8055d.h"
#include "support/CardCall.h"

static char transcript[4096];
static struct StrictCard card = {0, 0, -1};

static void Record(enum CardCallKind kind, int first, int second, enum CardCallFate fate) {
    char call[CARD_CALL_TEXT_SIZE];
    CardCallText(call, kind, first, second, fate);
    strncat(transcript, call, sizeof transcript - strlen(transcript) - 1);
    strncat(transcript, "\n", sizeof transcript - strlen(transcript) - 1);
}

/* The calls so far, one line each ("open 0", "word 21", "analog 1 255"). */
K8055D_API const char* FakeCardCalls(void);
const char* FakeCardCalls(void) { return transcript; }

#ifndef LACKS_OpenDevice
int OpenDevice(int address) {
    Record(kCardCallOpen, address, 0, kCardCallSent);
    return StrictCardOpen(&card, address);
}
#endif

#ifndef LACKS_WriteAllDigital
void WriteAllDigital(int word) { Record(kCardCallWord, word, 0, StrictCardWrite(&card)); }
#endif

#ifndef LACKS_OutputAnalogChannel
void OutputAnalogChannel(int channel, int level) {
    Record(kCardCallAnalog, channel, level, StrictCardWrite(&card));
}
#endif
