# Stubs for the ALSA functions that real libraries (SDL2, FluidSynth) link,
# for the fake libasound.so.2 libraries of the tests. Each behaves as the real
# function does when ALSA has nothing to offer: a call that can fail fails
# with ENOENT (as a long, so that a frame count is negative too), a count is
# 0, snd_strerror gives a message, a getter of a string gives an
# empty string, another getter a pointer to zeroed memory, a function that
# may return NULL (a device hint, a channel map) returns NULL, a size is
# generous and a function without a result does nothing. The kind of each
# comes from its declaration in the installed ALSA headers.
#
# qv_alsa_stubs(C_FILE MAP_FILE LIBS lib... [OWN name...]) writes the stubs of
# every ALSA function the LIBS link and OWN does not name into C_FILE, and a
# linker version script with ALSA's symbol versions into MAP_FILE.
function(qv_alsa_stubs c_file map_file)
  cmake_parse_arguments(A "" "" "LIBS;OWN" ${ARGN})
  set(uses "")
  foreach(lib ${A_LIBS})
    execute_process(COMMAND ${CMAKE_NM} -D --undefined-only ${lib} OUTPUT_VARIABLE undef ERROR_QUIET)
    string(REGEX MATCHALL "snd_[A-Za-z0-9_]+@ALSA_[0-9a-z.]+" found "${undef}")
    list(APPEND uses ${found})
  endforeach()
  list(REMOVE_DUPLICATES uses)
  file(GLOB headers ${ALSA_INCLUDE_DIRS}/alsa/*.h)
  set(decls "\n")
  foreach(h ${headers})
    file(READ ${h} text)
    string(APPEND decls "${text}")
  endforeach()
  set(c "")
  set(later "")
  set(done "")
  foreach(sym ${uses})
    string(REGEX REPLACE "@.*" "" name "${sym}")
    string(REGEX REPLACE ".*@" "" ver "${sym}")
    if(NOT ver STREQUAL "ALSA_0.9")
      list(APPEND later ${ver})
      string(MAKE_C_IDENTIFIER "${ver}" ver_id)
      string(APPEND names_${ver_id} "${name}; ")
    endif()
    list(FIND A_OWN ${name} own)
    list(FIND done ${name} seen)
    if(NOT own EQUAL -1 OR NOT seen EQUAL -1)
      continue()
    endif()
    list(APPEND done ${name})
    if(name STREQUAL "snd_strerror")
      string(APPEND c "const char* snd_strerror(int e) { return strerror(e < 0 ? -e : e); }\n")
    elseif(name MATCHES "_sizeof$")
      string(APPEND c "size_t ${name}(void) { return 256 * sizeof(long); }\n")
    elseif(decls MATCHES "\nint[ \t]+${name}[ \t]*\\(")
      # Also where an older form of the function (pcm_old.h) was declared otherwise.
      string(APPEND c "long ${name}(void) { return -ENOENT; }\n")
    elseif(decls MATCHES "\nconst[ \t]+char[ \t]*\\*[ \t]*${name}[ \t]*\\(")
      string(APPEND c "const char* ${name}(void) { return \"\"; }\n")
    elseif(decls MATCHES "\n[A-Za-z_][A-Za-z0-9_ \t]*\\*[ \t]*${name}[ \t]*\\(")
      if(name MATCHES "_get_(hint|chmap)$|_query_chmaps")
        string(APPEND c "void* ${name}(void) { return NULL; }\n")
      else()
        string(APPEND c "void* ${name}(void) { return qv_zeroed; }\n")
      endif()
    elseif(decls MATCHES "\nunsigned[ \t]+int[ \t]+${name}[ \t]*\\(")
      string(APPEND c "unsigned ${name}(void) { return 0; }\n")
    elseif(decls MATCHES "\nvoid[ \t]+${name}[ \t]*\\(")
      string(APPEND c "void ${name}(void) {}\n")
    else()
      string(APPEND c "long ${name}(void) { return -ENOENT; }\n")
    endif()
  endforeach()
  set(head "/* Generated from the ALSA headers: functions real libraries link but find nothing behind. */\n")
  string(APPEND head "#include <errno.h>\n#include <stddef.h>\n#include <string.h>\n")
  # The zeroed block only where a stub hands it out: an unused one is a warning.
  if(c MATCHES "qv_zeroed")
    string(APPEND head "static long qv_zeroed[256];\n")
  endif()
  # Written only when changed, so that configuring again rebuilds nothing.
  file(CONFIGURE OUTPUT ${c_file} CONTENT "${head}${c}" @ONLY)
  # Every version node after the first holds exactly the names the libraries ask for.
  set(map "ALSA_0.9 { global: snd_*; local: *; };\n")
  list(REMOVE_DUPLICATES later)
  foreach(ver ${later})
    string(MAKE_C_IDENTIFIER "${ver}" ver_id)
    string(APPEND map "${ver} { global: ${names_${ver_id}}} ALSA_0.9;\n")
  endforeach()
  file(CONFIGURE OUTPUT ${map_file} CONTENT "${map}" @ONLY)
endfunction()
