/* Prints the line settings and modem lines a serial device has, as one line, for the bench's
   guest: "115200 8N1 crtscts clocal cread -ixon lines=RTS,". Every open of a tty raises DTR and
   RTS, so to see the lines another program set, open the device before it and name a file whose
   coming says when to look: line-settings DEVICE [WHEN]. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

static long Rate(speed_t Speed) {
    static const struct {
        speed_t Code;
        long Rate;
    } rates[] = {{B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (size_t i = 0; i < sizeof rates / sizeof rates[0]; ++i)
        if (rates[i].Code == Speed) return rates[i].Rate;
    return -1;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: line-settings DEVICE [WHEN]\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    while (argc == 3 && access(argv[2], F_OK) != 0) usleep(50000);
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        perror("tcgetattr");
        return 1;
    }
    const tcflag_t size = t.c_cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    printf("%ld %d%c%d %s %s %s %s", Rate(cfgetospeed(&t)), bits, parity,
           (t.c_cflag & CSTOPB) ? 2 : 1, (t.c_cflag & CRTSCTS) ? "crtscts" : "-crtscts",
           (t.c_cflag & CLOCAL) ? "clocal" : "-clocal", (t.c_cflag & CREAD) ? "cread" : "-cread",
           (t.c_iflag & (IXON | IXOFF)) ? "ixon/ixoff" : "-ixon");
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) == 0)
        printf(" lines=%s%s%s%s%s%s\n", (lines & TIOCM_RTS) ? "RTS," : "",
               (lines & TIOCM_DTR) ? "DTR," : "", (lines & TIOCM_CTS) ? "CTS," : "",
               (lines & TIOCM_DSR) ? "DSR," : "", (lines & TIOCM_CD) ? "CD," : "",
               (lines & TIOCM_RI) ? "RI," : "");
    else
        printf(" lines=unknown(%s)\n", strerror(errno));
    close(fd);
    return 0;
}
