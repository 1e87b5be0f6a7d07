/* A stand-in for the system's winmm.dll, put beside the game and preferred
   over Wine's own with WINEDLLOVERRIDES="winmm=n,b": it has only the three
   MIDI functions the game looks up by name, and writes every call it gets,
   with its arguments, one line each, to the file QV_WINMM_LOG names. It
   answers QV_WINMM_DEVICES output devices (1 when that is not set). Built
   with QV_NO_SHORT_MSG it lacks midiOutShortMsg, as a damaged library might. */
/* Without the system's own declarations of these functions (mmsystem.h). */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static void record(const char* line) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("QV_WINMM_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    FILE* f = fopen(path, "ab");
    if (f == NULL) return;
    fputs(line, f);
    fputc('\n', f);
    fclose(f);
}

/* The handle the stand-in gives out, so that a send can be told to use it. */
static int the_output;

__declspec(dllexport) UINT WINAPI midiOutGetNumDevs(void) {
    char value[16];
    DWORD n = GetEnvironmentVariableA("QV_WINMM_DEVICES", value, sizeof value);
    UINT devices = n > 0 && n < sizeof value ? (UINT)strtoul(value, NULL, 10) : 1;
    char line[64];
    snprintf(line, sizeof line, "midiOutGetNumDevs %u", devices);
    record(line);
    return devices;
}

__declspec(dllexport) UINT WINAPI midiOutOpen(HANDLE* out, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                                              DWORD flags) {
    char line[160];
    snprintf(line, sizeof line, "midiOutOpen device %d callback %llu instance %llu flags %lu", (int)device,
             (unsigned long long)callback, (unsigned long long)instance, (unsigned long)flags);
    record(line);
    *out = &the_output;
    return 0;
}

#ifndef QV_NO_SHORT_MSG
__declspec(dllexport) UINT WINAPI midiOutShortMsg(HANDLE out, DWORD msg) {
    char line[96];
    snprintf(line, sizeof line, "midiOutShortMsg %s %lu", out == &the_output ? "open" : "other", (unsigned long)msg);
    record(line);
    return 0;
}
#endif
