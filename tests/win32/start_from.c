/* Starts a program the way Windows starts one from a console or from the
   desktop, and ends with its exit status:
     start_from console PROGRAM [ARG]...   from this console, handing it no
                                           standard handles: a windowed
                                           program's output must find the
                                           console on its own
     start_from desktop PROGRAM [ARG]...   with no console at all, as the
                                           desktop starts it
   The command line after the mode is passed on as it is. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int main(void) {
    const wchar_t* line = GetCommandLineW();
    /* Past this program's name and the mode. */
    for (int skip = 0; skip < 2; ++skip) {
        int quoted = 0;
        while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"') quoted = !quoted;
            ++line;
        }
        while (*line == L' ' || *line == L'\t') ++line;
    }
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 3) {
        fprintf(stderr, "usage: start_from console|desktop PROGRAM [ARG]...\n");
        return 125;
    }
    const int desktop = wcscmp(argv[1], L"desktop") == 0;
    if (!desktop && wcscmp(argv[1], L"console") != 0) {
        fprintf(stderr, "start_from: the mode is console or desktop\n");
        return 125;
    }
    fflush(stdout);
    if (desktop) FreeConsole();
    wchar_t* copy = _wcsdup(line);
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessW(NULL, copy, NULL, NULL, FALSE, desktop ? DETACHED_PROCESS : 0, NULL, NULL, &si, &pi)) {
        if (!desktop) fprintf(stderr, "start_from: cannot start %ls (error %lu)\n", argv[2], GetLastError());
        return 126;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    return (int)status;
}
