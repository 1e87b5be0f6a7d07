/* Small libraries for the library check's tests: libqvdep.so.1 in three
 * builds (with both versions, with only the older one, without dep_fn), and
 * libqvuser.so.1, which needs dep_fn of version QVDEP_2. */
#ifdef QV_USER
int dep_fn(void);
int user_fn(void) { return dep_fn() + 1; }
#else
int dep_old(void) { return 1; }
#ifndef QV_WITHOUT_FN
int dep_fn(void) { return 2; }
#endif
int dep_other(void) { return 3; }
#endif
