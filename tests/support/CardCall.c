/*
 * Turns card calls into text and tracks, in a StrictCard the caller owns, whether a write arrives:
 * an open must succeed first, and a refused write closes the card and makes later opens fail.
 */
#include "CardCall.h"

#include <stdio.h>

void CardCallText(char* text, enum CardCallKind kind, int first, int second, enum CardCallFate fate) {
    const char* prefix = fate == kCardCallDropped ? "dropped " : fate == kCardCallRefused ? "refused " : "";
    switch (kind) {
        case kCardCallOpen: snprintf(text, CARD_CALL_TEXT_SIZE, "%sopen %d", prefix, first); break;
        case kCardCallWord: snprintf(text, CARD_CALL_TEXT_SIZE, "%sword %d", prefix, first); break;
        default: snprintf(text, CARD_CALL_TEXT_SIZE, "%sanalog %d %d", prefix, first, second); break;
    }
}

struct StrictCard StrictCardStart(int writesBeforeRefusing) {
    struct StrictCard card = {0, 0, writesBeforeRefusing};
    return card;
}

int StrictCardOpen(struct StrictCard* card, int answer) {
    if (card->gone) answer = -1;
    card->open = answer >= 0 && answer <= 3;
    return answer;
}

enum CardCallFate StrictCardWrite(struct StrictCard* card) {
    if (!card->open) return kCardCallDropped;
    /* Tested before counting down: from 1, the first write is sent and leaves 0, the second is
       refused. */
    if (card->writesLeft == 0) {
        card->open = 0;
        card->gone = 1;
        return kCardCallRefused;
    }
    /* A negative count stays untouched and so never reaches 0. */
    if (card->writesLeft > 0) --card->writesLeft;
    return kCardCallSent;
}
