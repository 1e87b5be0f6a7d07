/* A libfluidsynth.so.3 with the functions the built-in synth uses, for the
 * tests of its start. It writes each call that matters to the file named by
 * FAKE_FLUID_LOG, one line each ("sfload begin", "noteon 0 60 127", "render
 * note", ...). Its soundfont load waits until the file named by
 * FAKE_FLUID_GATE exists (when that variable is set), so that a test can hold
 * the load while the game sends a note. Rendering gives a constant level for
 * one buffer after each note-on, so the notes can be found in the audio.
 *
 * Built three ways: as it is; with FAKE_WITHOUT_NOTEOFF, lacking one function;
 * and with FAKE_HUGE_TLS, which every check of its files passes but the
 * loader refuses (its thread-local block is too large for the static space a
 * library loaded at run time may take). */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int synth_object, settings_object;
static int pending_notes;

static void note(const char* line) {
    const char* path = getenv("FAKE_FLUID_LOG");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (!f) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

#ifdef FAKE_HUGE_TLS
static __thread char huge[8 << 20] __attribute__((tls_model("initial-exec")));
char* fake_fluid_huge(void) { return huge; }
#endif

typedef void (*log_function)(int, const char*, void*);
log_function fluid_set_log_function(int level, log_function fn, void* data) {
    (void)level, (void)fn, (void)data;
    return NULL;
}
void* new_fluid_settings(void) { return &settings_object; }
void delete_fluid_settings(void* s) { (void)s; }
int fluid_settings_setnum(void* s, const char* name, double v) { return (void)s, (void)name, (void)v, 0; }
int fluid_settings_setint(void* s, const char* name, int v) { return (void)s, (void)name, (void)v, 0; }
void* new_fluid_synth(void* settings) { return (void)settings, &synth_object; }
void delete_fluid_synth(void* synth) { (void)synth; }

int fluid_synth_sfload(void* synth, const char* file, int reset) {
    (void)synth, (void)file, (void)reset;
    note("sfload begin");
    const char* gate = getenv("FAKE_FLUID_GATE");
    /* At most about 20 s: a test that never opens the gate fails, not hangs. */
    for (int i = 0; gate && access(gate, F_OK) != 0 && i < 20000; ++i) {
        const struct timespec ms = {0, 1000000};
        nanosleep(&ms, NULL);
    }
    note("sfload end");
    return 1;
}

int fluid_synth_noteon(void* synth, int channel, int key, int velocity) {
    (void)synth;
    char line[64];
    snprintf(line, sizeof line, "noteon %d %d %d", channel, key, velocity);
    note(line);
    if (velocity > 0) __atomic_add_fetch(&pending_notes, 1, __ATOMIC_SEQ_CST);
    return 0;
}

#ifndef FAKE_WITHOUT_NOTEOFF
int fluid_synth_noteoff(void* synth, int channel, int key) { return (void)synth, (void)channel, (void)key, 0; }
#endif

int fluid_synth_write_float(void* synth, int len, void* lout, int loff, int lincr, void* rout, int roff, int rincr) {
    (void)synth;
    const int sounding = __atomic_exchange_n(&pending_notes, 0, __ATOMIC_SEQ_CST) > 0;
    if (sounding) note("render note");
    for (int i = 0; i < len; ++i) {
        ((float*)lout)[loff + i * lincr] = sounding ? 0.25f : 0.0f;
        ((float*)rout)[roff + i * rincr] = sounding ? 0.25f : 0.0f;
    }
    return 0;
}

int fluid_synth_get_active_voice_count(void* synth) { return (void)synth, __atomic_load_n(&pending_notes, __ATOMIC_SEQ_CST); }
