#pragma once
/* libk8055d: sets the outputs of a K8055 USB I/O card, addresses 0..3 (jumpers
   SK5 and SK6). Each call sends the card all its outputs at once, so every card
   keeps the outputs last asked for (per card, for the life of the process, also
   across a failed write and a reopen) and a call changes only its own. Words and
   levels go out as their low 8 bits, never clamped. A write the card refuses
   (unplugged, or a report cut short) closes it, and so does the second write
   in a row that gets no answer within the time-out (at least 50 ms, or four
   polling intervals of the card); a stalled endpoint is cleared and the
   report sent once more. While closed, writes are dropped, except that at
   most once a second one of them opens the card at the same address again
   and, when it answers, goes to it with every output asked for meanwhile. A
   card whose device node refuses this user answers as missing, and standard
   error names the node once. Not thread-safe: call from one thread. */

#define K8055D_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Returns address once the card there is open and current; a card opened before is closed and opened afresh, so an unplugged one answers -1 and a replugged one is reached anew. -1 for an address outside 0..3 or when no card answers, and then no card is current. */
K8055D_API int OpenDevice(int address);

/* Returns nothing; sets the current card's eight digital outputs to the low 8 bits of word, or does nothing without a current card. */
K8055D_API void WriteAllDigital(int word);

/* Returns nothing; sets analog output channel 1 or 2 of the current card to the low 8 bits of level, or does nothing for another channel or without a current card. */
K8055D_API void OutputAnalogChannel(int channel, int level);

#ifdef __cplusplus
}
#endif
