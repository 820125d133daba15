# Shared build settings and helpers for the project's own targets.

# Debug builds stay fast enough for the DSP tests; no fast-math anywhere, the code relies on
# IEEE infinities and NaN.
set(CMAKE_CXX_FLAGS_DEBUG "-g -O1 -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g -DNDEBUG")

if(CHORALIS_SANITIZE AND CHORALIS_TSAN)
    message(FATAL_ERROR "CHORALIS_SANITIZE and CHORALIS_TSAN cannot be combined")
endif()
if(CHORALIS_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Clang links its sanitizer runtime statically into executables only, which leaves the
        # plug-in (a shared object linked with --no-undefined) with undefined sanitizer symbols.
        # The shared runtime serves both, so that a host program and the plug-in share one.
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libclang_rt.asan-x86_64.so
            OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(asan_runtime_dir "${asan_runtime}" DIRECTORY)
        add_link_options(-shared-libasan "-Wl,-rpath,${asan_runtime_dir}")
    endif()
endif()
if(CHORALIS_TSAN)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
    # The ThreadSanitizer build is for its reports, which need line tables alone; full debug
    # information made its compile about a third longer.
    add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# JUCE settings shared by every translation unit that includes a JUCE header and by the one
# place where the JUCE modules are compiled, so that both see the same declarations.
add_library(choralis_juce_settings INTERFACE)
target_compile_definitions(choralis_juce_settings INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_include_directories(choralis_juce_settings SYSTEM INTERFACE "${JUCE_MODULES_DIR}")

# choralis_juce_module_options(<targets...>): the JUCE module sources that these targets compile
# build in Debug with line tables only and, in sanitized builds, without UndefinedBehaviorSanitizer
# (AddressSanitizer stays): JUCE is not our code, and this makes its compile about three times
# faster.
function(choralis_juce_module_options)
    file(GLOB sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set(options $<$<CONFIG:Debug>:-g1>)
    if(CHORALIS_SANITIZE)
        list(APPEND options -fno-sanitize=undefined)
    endif()
    set_source_files_properties(${sources} TARGET_DIRECTORY ${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# Warnings for our own code: JUCE's recommended set, as errors.
add_library(choralis_warnings INTERFACE)
target_link_libraries(choralis_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(choralis_warnings INTERFACE -Werror)

# The JUCE modules of the plug-in. The host side (the renderer and the host-level tests) adds the
# audio file formats; one list, so that the plug-in and the programs that load it compile JUCE alike.
set(CHORALIS_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_processors)
set(CHORALIS_JUCE_HOST_MODULES ${CHORALIS_JUCE_MODULES} juce_audio_formats)
# The modules compiled once for every program, in the plug-in's shared code (target Choralis): on
# Linux their code does not depend on the settings of the plug-in's shared code or of a host (compiled
# with either, their preprocessed sources differ in the compile time stamp alone). juce_audio_processors
# does (VST3 hosting on the host side only) and is compiled for each side.
set(CHORALIS_JUCE_SHARED_MODULES ${CHORALIS_JUCE_MODULES})
list(REMOVE_ITEM CHORALIS_JUCE_SHARED_MODULES juce_audio_processors)

find_package(PkgConfig REQUIRED)
pkg_check_modules(CHORALIS_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

# The archive of the plug-in's shared code, for programs that take JUCE modules from it, with what
# those modules link; it comes after the libraries that need it on their link lines.
add_library(choralis_juce_shared_code INTERFACE)
target_link_libraries(choralis_juce_shared_code INTERFACE "$<TARGET_LINKER_FILE:Choralis>"
    PkgConfig::CHORALIS_IMAGE_LIBS juce::juce_atomic_wrapper juce::pkgconfig_juce_graphics_LINUX_DEPS
    rt dl pthread)
add_dependencies(choralis_juce_shared_code Choralis)

# juce_core for the engine's executables (the engine uses no other module).
add_library(choralis_juce_core INTERFACE)
target_link_libraries(choralis_juce_core INTERFACE choralis_juce_settings choralis_juce_shared_code)
target_compile_definitions(choralis_juce_core INTERFACE JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_STANDALONE_APPLICATION=1)

# The host side of JUCE for the programs that load the built plug-in the way a host does (the
# host-level tests and the renderer): VST3 hosting and the audio file formats, compiled here; the
# shared modules are listed for their usage requirements but compiled in the plug-in's shared code.
add_library(choralis_juce STATIC)
target_link_libraries(choralis_juce PUBLIC choralis_juce_settings choralis_juce_shared_code)
foreach(module IN LISTS CHORALIS_JUCE_HOST_MODULES)
    target_link_libraries(choralis_juce PRIVATE juce::${module})
    target_compile_definitions(choralis_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
foreach(module IN LISTS CHORALIS_JUCE_SHARED_MODULES)
    set_source_files_properties("${JUCE_MODULES_DIR}/${module}/${module}.cpp" TARGET_DIRECTORY choralis_juce
        PROPERTIES HEADER_FILE_ONLY TRUE)
endforeach()
target_compile_definitions(choralis_juce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1)
choralis_juce_module_options(choralis_juce)

# choralis_library(<target> <folders...> [EXCLUDE <regular expression>]): one static library from
# every source below the folders, except those whose path matches the expression.
function(choralis_library target)
    cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
    set(sources)
    foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
        file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        list(APPEND sources ${folder_sources})
    endforeach()
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC choralis_juce_settings PRIVATE choralis_warnings)
endfunction()

# The ThreadSanitizer build (CHORALIS_TSAN) runs the tests about threads alone: those whose suite or test
# name contains "Thread" (a gtest filter). Its test programs are built from the test files that hold
# such a test and the files that hold no test (helpers, entry points); the test files are dependencies
# of its configuration, so a new test about threads in another file joins at the next build.
set(CHORALIS_THREAD_TESTS "*Thread*")
set(choralis_test_start "(^|\n)(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*")
set(choralis_thread_test "${choralis_test_start}([A-Za-z0-9_]*Thread|[A-Za-z0-9_]+,[ \t\r\n]*[A-Za-z0-9_]*Thread)")

# choralis_test(<target> <folder> LIBS <libraries...> [JUCE <juce library>] [OWN_MAIN]
#               [FILTER <gtest filter>] [PROPERTIES <test properties...>]): one GoogleTest executable
# from every source below tests/<folder>, its tests (those FILTER selects) registered with CTest;
# OWN_MAIN when the sources bring their own main function, which installs the display guard
# (tests/support/DisplayGuard.h) as the common one does. In the ThreadSanitizer build, the tests about
# threads only (CHORALIS_THREAD_TESTS).
function(choralis_test target folder)
    cmake_parse_arguments(ARG "OWN_MAIN" "JUCE;FILTER" "LIBS;PROPERTIES" ${ARGN})
    if(NOT ARG_FILTER)
        set(ARG_FILTER "*")
    endif()
    if(NOT ARG_JUCE)
        set(ARG_JUCE choralis_juce)
    endif()
    set(main choralis_test_main)
    if(ARG_OWN_MAIN)
        set(main)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/tests/${folder}/*.h")
    if(CHORALIS_TSAN)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
        set(selected)
        foreach(source IN LISTS sources)
            file(READ "${source}" text)
            if(text MATCHES "${choralis_thread_test}" OR NOT text MATCHES "${choralis_test_start}")
                list(APPEND selected "${source}")
            endif()
        endforeach()
        set(sources ${selected})
        if(ARG_FILTER STREQUAL "*")
            set(ARG_FILTER "${CHORALIS_THREAD_TESTS}")
        elseif(ARG_FILTER MATCHES "^-")
            set(ARG_FILTER "${CHORALIS_THREAD_TESTS}${ARG_FILTER}")
        else()
            message(FATAL_ERROR "choralis_test: FILTER ${ARG_FILTER} cannot be narrowed to the tests about threads")
        endif()
    endif()
    add_executable(${target} ${sources})
    # Tests build in Debug with line tables only, as JUCE does (sanitizer reports keep their files and
    # lines): full debug information made their compile about a third longer.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${ARG_JUCE} GTest::gtest GTest::gmock ${main}
        choralis_display_guard choralis_warnings)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER "${ARG_FILTER}"
        PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
