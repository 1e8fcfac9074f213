# Shared helpers for the project's targets: one warning policy, one way to add a library, a test or a benchmark.

function(quillet_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                                             -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(QUILLET_WERROR AND NOT QUILLET_SANITIZE)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# quillet_add_library(<name> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Collects every .cpp/.h below the library's folder, so adding a type means adding its two files.
# Headers are included as <Library/Type.h>. The include root a library publishes holds its own folder only (a link
# in the build folder), so a target sees the headers of the libraries it links and no others: an include of a
# library that is not linked does not compile.
function(quillet_add_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    list(FILTER sources EXCLUDE REGEX "/tools/")
    if(NOT sources)
        message(STATUS "${name} has no sources yet; not built")
        return()
    endif()
    # A library of this project that does not exist yet is left out rather than failing the configure step.
    foreach(kind PUBLIC_LIBS PRIVATE_LIBS)
        set(present)
        foreach(library ${ARG_${kind}})
            if(library MATCHES "^Brevane" AND NOT TARGET ${library})
                continue()
            endif()
            list(APPEND present ${library})
        endforeach()
        set(ARG_${kind} ${present})
    endforeach()
    set(root "${CMAKE_BINARY_DIR}/include/${name}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${name}" SYMBOLIC)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${root}" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    quillet_set_warnings(${name})
endfunction()

# quillet_add_test(<name> SOURCES ... LIBS ... [APPLICATION core|gui|widgets] [TIMEOUT seconds])
# A GoogleTest binary whose main() creates the Qt application object named by APPLICATION (core by default)
# and defaults Qt to the offscreen platform. Tests are discovered when ctest runs, not at build time, so a
# build never waits on test binaries. ctest runs many binaries at once: OpenMP threads that spin while they
# wait would starve each other, so they sleep instead.
function(quillet_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;APPLICATION" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_APPLICATION)
        set(ARG_APPLICATION core)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE QuilletTestSupport QuilletTestMain_${ARG_APPLICATION} ${ARG_LIBS})
    quillet_set_warnings(${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # gtest_discover_tests hands each property's value on as separate words, so a property can carry one variable
    # only (a list used to lose all but its first entry): one in ENVIRONMENT, one in ENVIRONMENT_MODIFICATION.
    # Under the sanitizers the second names the leak suppressions (leaks that third-party libraries keep until exit
    # are not the test's fault) instead of OpenMP's waiting policy.
    if(QUILLET_SANITIZE)
        set(modification "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/LeakSanitizerSuppressions.txt")
    else()
        set(modification "OMP_WAIT_POLICY=set:PASSIVE")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "${modification}")
endfunction()

# quillet_add_benchmark(<name> SOURCES ... LIBS ...)
function(quillet_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    quillet_set_warnings(${name})
endfunction()
