/* Stands in for the service manager's notify socket: binds a datagram socket
   at PATH and appends each datagram it receives to FILE as one line, a line
   break inside it written as "\n", flushed at once so a test can follow it.
   It reads every datagram as it comes, as the service manager does: a queue
   left unread would hold the sender up. Ends on SIGTERM, removing PATH.
   Usage: e2e_notify_recorder PATH FILE */

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static volatile sig_atomic_t done;

static void OnTerm(int signal) {
    (void)signal;
    done = 1;
}

int main(int argc, char* argv[]) {
    struct sockaddr_un address;
    struct sigaction action;
    char buffer[4096];
    FILE* out;
    int fd;

    if (argc != 3 || strlen(argv[1]) >= sizeof address.sun_path) {
        fprintf(stderr, "usage: %s PATH FILE\n", argv[0]);
        return 2;
    }
    memset(&action, 0, sizeof action);
    action.sa_handler = OnTerm; /* no SA_RESTART: recv returns at once */
    sigaction(SIGTERM, &action, NULL);
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, argv[1]);
    if (fd < 0 || bind(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        perror(argv[1]);
        return 1;
    }
    out = fopen(argv[2], "a");
    if (out == NULL) {
        perror(argv[2]);
        return 1;
    }
    while (!done) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        ssize_t i;
        if (n <= 0) continue;
        for (i = 0; i < n; ++i) {
            if (buffer[i] == '\n') fputs("\\n", out);
            else fputc(buffer[i], out);
        }
        fputc('\n', out);
        fflush(out);
    }
    unlink(argv[1]);
    return 0;
}
