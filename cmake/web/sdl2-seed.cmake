# Answers to SDL2's configure probes for Debian's emscripten (wasm32, musl),
# so its ~160 link checks (a few seconds to a minute each under emcc) need not
# run. Headers and functions were read off emscripten's sysroot in one
# compile each (__has_include, and one file naming every symbol; those it
# reports undeclared are absent); the compiler flags are clang 14's. A probe
# not answered here still runs.
macro(_korvane_seed value)
  foreach(_name ${ARGN})
    set(${_name} "${value}" CACHE INTERNAL "seeded for emscripten")
  endforeach()
endmacro()

# Present.
_korvane_seed(1
  HAVE_GCC_WALL HAVE_GCC_NO_STRICT_ALIASING HAVE_GCC_WDECLARATION_AFTER_STATEMENT
  HAVE_GCC_WERROR_DECLARATION_AFTER_STATEMENT HAVE_GCC_WSHADOW HAVE_GCC_ATOMICS HAVE_GCC_FVISIBILITY
  HAVE_WERROR HAVE_GDWARF_4 HAVE_WNO_ERROR_DEPRECATED_DECLARATIONS
  HAVE_CTYPE_H HAVE_FLOAT_H HAVE_ICONV_H HAVE_INTTYPES_H HAVE_LIMITS_H HAVE_MALLOC_H HAVE_MATH_H
  HAVE_MEMORY_H HAVE_SIGNAL_H HAVE_STDARG_H HAVE_STDDEF_H HAVE_STDINT_H HAVE_STDIO_H HAVE_STDLIB_H
  HAVE_STRING_H HAVE_STRINGS_H HAVE_SYS_TYPES_H HAVE_WCHAR_H HAVE_LIBUNWIND_H HAVE_ALLOCA_H
  HAVE_SYS_INOTIFY_H STDC_HEADERS HAVE_M_PI HAVE_MPROTECT
  HAVE_ALLOCA1 HAVE_ALLOCA2 HAVE_ALLOCA3 HAVE_SA_SIGACTION
  HAVE_SIGACTION HAVE_SETJMP HAVE_NANOSLEEP HAVE_SYSCONF HAVE_POLL HAVE_LIBM
  FOUND_CLOCK_GETTIME_LIBC HAVE_O_CLOEXEC)
foreach(_fn strtod malloc calloc realloc free getenv setenv putenv unsetenv bsearch qsort abs bcopy
    memset memcpy memmove memcmp strlen strlcpy strlcat index rindex strchr strrchr strstr strtok_r
    strtol strtoul strtoll strtoull atoi atof strcmp strncmp strcasecmp strncasecmp wcscmp wcsdup
    wcslen wcsncmp wcsstr wcscasecmp wcsncasecmp sscanf vsscanf vsnprintf fseeko _Exit
    atan atan2 atanf atan2f ceil ceilf copysign copysignf cos cosf exp expf fabs fabsf floor floorf
    fmod fmodf log logf log10 log10f lround lroundf pow powf round roundf scalbn scalbnf sin sinf
    sqrt sqrtf tan tanf acos acosf asin asinf trunc truncf)
  string(TOUPPER ${_fn} _upper)
  _korvane_seed(1 HAVE_${_upper})
endforeach()

# Absent (or of no use in a page: threads, inotify, dlopen, x86 or ARM code).
_korvane_seed(""
  LIBC_IS_GLIBC HAVE_GCC_PREFERRED_STACK_BOUNDARY HAVE_NO_UNDEFINED HAVE_ENABLE_NEW_DTAGS HAVE_FP_387
  HAVE_ARM_MODE HAVE_WX HAVE_LINUX_INPUT_H HAVE_LINUX_VERSION_H HAVE_PTHREAD_NP_H HAVE_IMMINTRIN_H
  HAVE_GETAUXVAL HAVE_ELF_AUX_INFO HAVE_SYSCTLBYNAME HAVE_LIBICONV HAVE_BUILTIN_ICONV
  HAVE_SHMAT_IN_LIBC HAVE_SHMAT_IN_LIBIPC HAVE_DLOPEN_IN_LIBC HAVE_DLOPEN_IN_LIBDL
  HAVE_INOTIFY_INIT HAVE_INOTIFY_INIT1 FOUND_CLOCK_GETTIME_LIBRT
  HAVE_MMX HAVE_3DNOW HAVE_SSE HAVE_SSE2 HAVE_SSE3 HAVE_ALTIVEC HAVE_ALTIVEC_H_HDR
  ARMSIMD_FOUND ARMNEON_FOUND HAVE_LIBSAMPLERATE_H HAVE_INPUT_EVENTS HAVE_INPUT_KD HAVE_INPUT_KBIO
  HAVE_OSS_SYS_SOUNDCARD_H)
foreach(_fn _strrev _strupr _strlwr itoa _ltoa _uitoa _ultoa _i64toa _ui64toa _stricmp _strnicmp
    strcasestr _wcsdup wcslcat wcslcpy _wcsicmp _wcsnicmp fopen64 fseeko64)
  string(TOUPPER ${_fn} _upper)
  _korvane_seed("" HAVE_${_upper})
endforeach()
