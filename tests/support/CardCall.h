#ifndef TESTS_SUPPORT_CARD_CALL_H
#define TESTS_SUPPORT_CARD_CALL_H
/* The one way every recording card in the tests writes a call down ("open 0",
   "word 21", "analog 1 255", "dropped word 21"), and the rule they all keep,
   the card library's own: a write reaches a card only while one is open. C,
   so that the fake card libraries loaded through the real lookup speak it as
   well as the cards inside the test programs. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum CardCallKind { kCardCallOpen, kCardCallWord, kCardCallAnalog };

/* What became of a call: sent to the open card (every open is "sent"),
   dropped since no card is open, or refused by the card, which then counts as
   gone, like a card pulled out. */
enum CardCallFate { kCardCallSent, kCardCallDropped, kCardCallRefused };

/* Room for the longest text CardCallText writes, its terminating zero included. */
#define CARD_CALL_TEXT_SIZE 48

/* Writes the call's text into `text` (CARD_CALL_TEXT_SIZE bytes): "word 21",
   "dropped word 21", "refused word 21"; `first` is the address, word or
   channel, `second` the level of an analog call. */
void CardCallText(char* text, enum CardCallKind kind, int first, int second, enum CardCallFate fate);

/* Whether a card is open, as the card library keeps it. */
struct StrictCard {
    int open;        /* the last open answered 0..3, and no write was refused since */
    int gone;        /* a write was refused: every later open answers -1 */
    int writesLeft;  /* writes taken before the card refuses one; -1: no end */
};

/* A card not yet opened, refusing the write after `writesBeforeRefusing` taken ones (-1: never). */
struct StrictCard StrictCardStart(int writesBeforeRefusing);

/* Returns the answer an open gives: `answer`, or -1 once the card is gone; the card is open after it when that is 0..3. */
int StrictCardOpen(struct StrictCard* card, int answer);

/* Returns the fate of a write: dropped while no card is open, else sent, or refused once the card's writes run out. */
enum CardCallFate StrictCardWrite(struct StrictCard* card);

#ifdef __cplusplus
}
#endif

#endif
