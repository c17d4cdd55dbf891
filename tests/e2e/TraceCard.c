/* A libk8055d.so for the real-window tests: each call becomes one line of the
   trace file named by E2E_CARD_TRACE ("open 0", "word 21", "analog 1 255"),
   flushed at once so a test can follow a run while it plays. OpenDevice answers
   the address, or -1 when E2E_CARD_REFUSES is 1, as if no card were plugged in.
   As in the real library, a write while no card is open (before any open,
   after a -1) is dropped ("dropped word 21"); with E2E_CARD_REFUSES_AFTER=N
   the card takes N writes, refuses the next ("refused word 21") and is gone,
   as if pulled out, so later opens answer -1. With E2E_CARD_TIMES naming a
   file, each call's wall-clock time (seconds since 1970, "%lld.%09ld") goes
   there first, line by line beside the trace, so a test can tell how long
   the card got no call. With E2E_CARD_SIGNAL_AT=N:SIG the process is sent
   signal SIG, as from outside, once the card has taken call N (counted from
   1): a signal at an exact point of a column step. */

#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "k8055d.h"
#include "support/CardCall.h"

static FILE* Trace(void) {
    static FILE* trace;
    static int tried;
    if (!tried) {
        const char* path = getenv("E2E_CARD_TRACE");
        tried = 1;
        if (path == NULL || *path == '\0') {
            fputs("TraceCard: E2E_CARD_TRACE is not set, calls go unrecorded\n", stderr);
            return NULL;
        }
        trace = fopen(path, "a");
        if (trace == NULL) perror(path);
    }
    return trace;
}

static FILE* Times(void) {
    static FILE* times;
    static int tried;
    if (!tried) {
        const char* path = getenv("E2E_CARD_TIMES");
        tried = 1;
        if (path != NULL && *path != '\0') {
            times = fopen(path, "a");
            if (times == NULL) perror(path);
        }
    }
    return times;
}

static void SignalAt(long call) {
    static long at = -1;
    static int signal;
    if (at == -1) {
        const char* given = getenv("E2E_CARD_SIGNAL_AT");
        at = 0;
        if (given != NULL && sscanf(given, "%ld:%d", &at, &signal) != 2) at = 0;
    }
    if (call == at) kill(getpid(), signal);
}

static void Record(enum CardCallKind kind, int first, int second, enum CardCallFate fate) {
    static long calls;
    FILE* trace = Trace();
    FILE* times = Times();
    char call[CARD_CALL_TEXT_SIZE];
    if (trace == NULL) return;
    if (times != NULL) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        fprintf(times, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
        fflush(times);
    }
    CardCallText(call, kind, first, second, fate);
    fprintf(trace, "%s\n", call);
    fflush(trace);
    SignalAt(++calls);
}

static struct StrictCard* Card(void) {
    static struct StrictCard card;
    static int started;
    if (!started) {
        const char* after = getenv("E2E_CARD_REFUSES_AFTER");
        card = StrictCardStart(after != NULL && *after != '\0' ? atoi(after) : -1);
        started = 1;
    }
    return &card;
}

int OpenDevice(int address) {
    const char* refuses = getenv("E2E_CARD_REFUSES");
    Record(kCardCallOpen, address, 0, kCardCallSent);
    return StrictCardOpen(Card(), refuses != NULL && strcmp(refuses, "1") == 0 ? -1 : address);
}

void WriteAllDigital(int word) { Record(kCardCallWord, word, 0, StrictCardWrite(Card())); }

void OutputAnalogChannel(int channel, int level) {
    Record(kCardCallAnalog, channel, level, StrictCardWrite(Card()));
}
