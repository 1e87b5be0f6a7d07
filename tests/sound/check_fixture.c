/* Small libraries for the library check's tests: libqvdep.so.1 in several
 * builds (with both versions, with only the older one, without dep_fn, without
 * any version table, without any symbol versions at all), and libqvuser.so.1,
 * which needs dep_fn of version QVDEP_2. */
#ifdef QV_USER
int dep_fn(void);
int user_fn(void) { return dep_fn() + 1; }
#else
#ifndef QV_BARE
/* A function of libc, as nearly every library has: its version need gives the
 * library a symbol version table even without version definitions of its own. */
#include <unistd.h>
int dep_old(void) { return getpid() > 0; }
#else
int dep_old(void) { return 1; }
#endif
#ifndef QV_WITHOUT_FN
int dep_fn(void) { return 2; }
#endif
int dep_other(void) { return 3; }
#endif
