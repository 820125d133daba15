# choralis_fftw: single-precision FFTW for the engine.
#
# A plug-in shares its host's process with other plug-ins, and FFTW's planner is not thread-safe:
# a shared libfftw3f would be one planner for every plug-in in the process that uses it. So FFTW
# is linked statically wherever its static library can go into a shared object (it must be
# position-independent); the plug-in's linker version script then keeps its symbols local.
# Otherwise the shared library is used.

pkg_check_modules(CHORALIS_FFTW REQUIRED IMPORTED_TARGET fftw3f)

find_library(CHORALIS_FFTW_STATIC_LIBRARY NAMES libfftw3f.a HINTS ${CHORALIS_FFTW_LIBRARY_DIRS})

if(CHORALIS_FFTW_STATIC_LIBRARY AND NOT DEFINED CHORALIS_FFTW_STATIC_IS_PIC)
    # Link a one-function shared object against the static library to learn whether it is
    # position-independent.
    set(probe_dir "${CMAKE_BINARY_DIR}/CMakeFiles/choralis_fftw_probe")
    file(WRITE "${probe_dir}/probe.c"
        "#include <fftw3.h>\nvoid* choralisFftwProbe(void) { return (void*) fftwf_malloc(16); }\n")
    file(WRITE "${probe_dir}/CMakeLists.txt"
        "cmake_minimum_required(VERSION 3.22)\n"
        "project(choralis_fftw_probe C)\n"
        "add_library(probe SHARED probe.c)\n"
        "target_include_directories(probe PRIVATE \${FFTW_INCLUDE_DIRS})\n"
        "target_link_libraries(probe PRIVATE \"\${FFTW_STATIC}\" m)\n"
        "target_link_options(probe PRIVATE -Wl,--no-undefined)\n")
    try_compile(CHORALIS_FFTW_STATIC_IS_PIC "${probe_dir}/build" "${probe_dir}" choralis_fftw_probe
        CMAKE_FLAGS "-DFFTW_STATIC=${CHORALIS_FFTW_STATIC_LIBRARY}"
                    "-DFFTW_INCLUDE_DIRS=${CHORALIS_FFTW_INCLUDE_DIRS}"
        OUTPUT_VARIABLE probe_output)
    set(CHORALIS_FFTW_STATIC_IS_PIC ${CHORALIS_FFTW_STATIC_IS_PIC} CACHE INTERNAL
        "Whether the static FFTW library links into a shared object")
endif()

add_library(choralis_fftw INTERFACE)
if(CHORALIS_FFTW_STATIC_LIBRARY AND CHORALIS_FFTW_STATIC_IS_PIC)
    message(STATUS "FFTW: linked statically from ${CHORALIS_FFTW_STATIC_LIBRARY}")
    target_include_directories(choralis_fftw SYSTEM INTERFACE ${CHORALIS_FFTW_INCLUDE_DIRS})
    target_link_libraries(choralis_fftw INTERFACE "${CHORALIS_FFTW_STATIC_LIBRARY}" m)
else()
    message(STATUS "FFTW: linked as a shared library (no position-independent static library)")
    target_link_libraries(choralis_fftw INTERFACE PkgConfig::CHORALIS_FFTW)
endif()
