/* A libfluidsynth.so.3 without any of FluidSynth's functions. */
int broken_fluidsynth_marker;
