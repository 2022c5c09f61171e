// Preloaded into the program (LD_PRELOAD) to widen the moments between the renames of an
// update, so that a kill can land between two of them. Renames whose paths contain
// QUILLMERE_SLOW_RENAME_MATCH are each written to QUILLMERE_SLOW_RENAME_LOG once done, and
// followed by a pause of QUILLMERE_SLOW_RENAME_MS; every other rename goes as it would.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int watched (const char* from, const char* to)
{
    const char* match = getenv ("QUILLMERE_SLOW_RENAME_MATCH");
    return match != NULL && *match != '\0' && (strstr (from, match) != NULL || strstr (to, match) != NULL);
}

static void noteAndPause (const char* call, const char* from, const char* to, int result)
{
    const char* logPath = getenv ("QUILLMERE_SLOW_RENAME_LOG");
    const char* pause = getenv ("QUILLMERE_SLOW_RENAME_MS");

    if (logPath != NULL)
    {
        char line[8192];
        int length = snprintf (line, sizeof (line), "%s %d %s -> %s\n", call, result, from, to);
        int fd = open (logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            if (length > 0)
                (void) write (fd, line, (size_t) length < sizeof (line) ? (size_t) length : sizeof (line) - 1);
            close (fd);
        }
    }

    if (pause != NULL)
    {
        long ms = atol (pause);
        struct timespec wait = { ms / 1000, (ms % 1000) * 1000000L };
        nanosleep (&wait, NULL);
    }
}

int rename (const char* from, const char* to)
{
    int (*real) (const char*, const char*) = (int (*) (const char*, const char*)) dlsym (RTLD_NEXT, "rename");
    int result = real (from, to);

    if (watched (from, to))
        noteAndPause ("rename", from, to, result);

    return result;
}

int renameat (int fromFolder, const char* from, int toFolder, const char* to)
{
    int (*real) (int, const char*, int, const char*) = (int (*) (int, const char*, int, const char*)) dlsym (RTLD_NEXT, "renameat");
    int result = real (fromFolder, from, toFolder, to);

    if (watched (from, to))
        noteAndPause ("renameat", from, to, result);

    return result;
}

int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    int (*real) (int, const char*, int, const char*, unsigned int)
        = (int (*) (int, const char*, int, const char*, unsigned int)) dlsym (RTLD_NEXT, "renameat2");
    int result = real (fromFolder, from, toFolder, to, flags);

    if (watched (from, to))
    {
        char call[64];
        snprintf (call, sizeof (call), "renameat2(flags %u)", flags);
        noteAndPause (call, from, to, result);
    }

    return result;
}
