#ifndef TESTS_SUPPORT_CARD_CALL_H
#define TESTS_SUPPORT_CARD_CALL_H
/* The one way every recording card in the tests writes a call down: "open 0",
   "word 21", "analog 1 255". C, so that the fake card libraries loaded through
   the real lookup speak it as well as the cards inside the test programs. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum CardCallKind { kCardCallOpen, kCardCallWord, kCardCallAnalog };

/* Room for the longest text CardCallText writes, its terminating zero included. */
#define CARD_CALL_TEXT_SIZE 40

/* Writes the call's text into `text` (CARD_CALL_TEXT_SIZE bytes); `first` is
   the address, word or channel, `second` the level of an analog call. */
void CardCallText(char* text, enum CardCallKind kind, int first, int second);

#ifdef __cplusplus
}
#endif

#endif
