#include "CardCall.h"

#include <stdio.h>

void CardCallText(char* text, enum CardCallKind kind, int first, int second) {
    switch (kind) {
        case kCardCallOpen: snprintf(text, CARD_CALL_TEXT_SIZE, "open %d", first); break;
        case kCardCallWord: snprintf(text, CARD_CALL_TEXT_SIZE, "word %d", first); break;
        default: snprintf(text, CARD_CALL_TEXT_SIZE, "analog %d %d", first, second); break;
    }
}
