/*
 * Keeps a private duplicate of the original standard output for print, then points descriptor 1 at
 * /dev/null so that other code writing to stdout is discarded.
 */
#include "CliOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

FILE *s_out = stdout;

} // namespace

void CliOutput::separateFromLibraries()
{
    // Flushed first, or text buffered before the switch would end up in /dev/null.
    fflush(stdout);
    int own = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (own < 0 || null < 0)
        return;
    fcntl(own, F_SETFD, FD_CLOEXEC);
    FILE *out = fdopen(own, "w");
    if (!out)
        return;
    dup2(null, STDOUT_FILENO);
    close(null);
    s_out = out;
}

void CliOutput::print(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), s_out);
    fflush(s_out);
}

void CliOutput::printError(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    fflush(stderr);
}
