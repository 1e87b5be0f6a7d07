/* A libfluidsynth.so.3 that renders silence and lets a test hold the audio
 * callback at a chosen moment: the n-th question for the active voices (the
 * one the callback asks on each idle buffer) waits until a note comes. */
#include <pthread.h>
#include <string.h>
#include <time.h>

/* The test and the audio thread meet on one mutex and one condition variable. The test arms a
   countdown, the voice query parks when it runs out, and the test waits to see it parked before
   sending the note that frees it. A note sent earlier frees nothing. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
/* Guarded by lock; hold_at 0 means no hold is armed. */
static int hold_at = 0, calls = 0, holding = 0;
static unsigned notes = 0;
static int settings, synth;

typedef void (*log_function)(int, const char*, void*);
log_function fluid_set_log_function(int level, log_function f, void* data) {
    (void)level, (void)f, (void)data;
    return 0;
}
void* new_fluid_settings(void) { return &settings; }
void delete_fluid_settings(void* s) { (void)s; }
int fluid_settings_setnum(void* s, const char* name, double v) { (void)s, (void)name, (void)v; return 0; }
int fluid_settings_setint(void* s, const char* name, int v) { (void)s, (void)name, (void)v; return 0; }
void* new_fluid_synth(void* s) { (void)s; return &synth; }
void delete_fluid_synth(void* s) { (void)s; }
int fluid_synth_sfload(void* s, const char* path, int reset) { (void)s, (void)path, (void)reset; return 1; }
int fluid_synth_noteon(void* s, int ch, int key, int vel) {
    (void)s, (void)ch, (void)key, (void)vel;
    pthread_mutex_lock(&lock);
    ++notes;
    /* Wakes the parked query; a test waiting on the same condition just rechecks holding. */
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    return 0;
}
int fluid_synth_noteoff(void* s, int ch, int key) { (void)s, (void)ch, (void)key; return 0; }
int fluid_synth_write_float(void* s, int len, void* l, int loff, int linc, void* r, int roff, int rinc) {
    (void)s;
    for (int i = 0; i < len; ++i) {
        ((float*)l)[loff + i * linc] = 0.0f;
        ((float*)r)[roff + i * rinc] = 0.0f;
    }
    return 0;
}
int fluid_synth_get_active_voice_count(void* s) {
    (void)s;
    pthread_mutex_lock(&lock);
    /* Queries count only while armed: with hold_at 3, two return at once and the third parks. */
    if (hold_at > 0 && ++calls == hold_at) {
        /* Comparing with this snapshot ignores earlier notes and spurious wakeups. */
        const unsigned seen = notes;
        holding = 1;
        pthread_cond_broadcast(&changed);
        while (notes == seen) pthread_cond_wait(&changed, &lock);
        holding = 0;
        /* One hold per arming; an arming made while the query is parked is lost here. */
        hold_at = 0;
    }
    pthread_mutex_unlock(&lock);
    return 0;
}

/* The test's side. */
void fake_fluid_hold_at(int n) {
    pthread_mutex_lock(&lock);
    hold_at = n;
    calls = 0;
    pthread_mutex_unlock(&lock);
}
int fake_fluid_wait_holding(int seconds) {
    struct timespec until;
    /* The timed wait takes an absolute time, so repeated wakeups don't extend the limit. */
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += seconds;
    pthread_mutex_lock(&lock);
    while (!holding && pthread_cond_timedwait(&changed, &lock, &until) == 0) {
    }
    /* Still 0 if the time ran out first. */
    const int h = holding;
    pthread_mutex_unlock(&lock);
    return h;
}
