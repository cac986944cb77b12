#ifndef SV_CLIOUTPUT_H
#define SV_CLIOUTPUT_H

/* The program's own standard output. The device libraries print short
 * diagnostics to standard output; they go to /dev/null so that what the
 * program prints (a listing, JSON) stays clean. */

#include <QString>

class CliOutput {
public:
    /* Once, before any library code runs. */
    static void separateFromLibraries();
    static void print(const QString &text);
    static void printError(const QString &text);
};

#endif
