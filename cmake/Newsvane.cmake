# Helpers shared by the subsystem folders.

include(GoogleTest)

# A library of one subsystem: its folder is its include root.
function(newsvane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    target_compile_definitions(${name} PUBLIC
        NEWSVANE_VERSION="${PROJECT_VERSION}")
    # Coverage feedback for the fuzz targets that link the library.
    if(NEWSVANE_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# The sanitizers' settings for every test and every program a test starts:
# a report ends the program with an error. Suppressed are only leaks that
# belong to Qt WebEngine (Chromium) and the libraries below it, in the test
# programs that load it, which also skip the new-delete size check that
# Chromium's own deletes fail (see docs/reliability.md).
set(NEWSVANE_SANITIZER_ENV)
set(NEWSVANE_WEBENGINE_SANITIZER_ENV)
if(NEWSVANE_SANITIZE)
    set(asan_options detect_leaks=1:check_initialization_order=1)
    set(NEWSVANE_SANITIZER_ENV
        "ASAN_OPTIONS=${asan_options}"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/reliability/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    set(NEWSVANE_WEBENGINE_SANITIZER_ENV
        "ASAN_OPTIONS=${asan_options}:new_delete_type_mismatch=0"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/reliability/lsan-webengine.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
# The longest one test case may take before CTest stops it; the slowest cases
# take seconds in the plain build and several times that under the sanitizers.
set(NEWSVANE_TEST_CASE_TIMEOUT 300)
# The test programs that load Qt WebEngine.
set(NEWSVANE_WEBENGINE_TESTS reader_tests browser_tests settings_tests)

# A GoogleTest executable whose cases CTest runs one by one, each in a process
# of its own, named <program>.<suite>.<case> (ctest -N lists them; -R feeds
# picks a program). CTest asks the program for its cases when it runs the
# tests, so the build itself never starts a test program. Every case gets the
# environment every test needs: offscreen Qt, WebEngine's sandbox off (tests
# run as root) and the sanitizers' settings.
#
# The cases of one program share fixed resources (the reader's local socket,
# files beside the program): a lock named after the program keeps them from
# running at the same time, as they did when the program ran as a whole, while
# cases of different programs run side by side.
function(newsvane_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE newsvane_test_support GTest::gtest ${ARG_LIBS})
    set(env QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
        NEWSVANE_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures
        NEWSVANE_STAGE_DIR=${NEWSVANE_STAGE_DIR})
    if(name IN_LIST NEWSVANE_WEBENGINE_TESTS)
        list(APPEND env ${NEWSVANE_WEBENGINE_SANITIZER_ENV})
    else()
        list(APPEND env ${NEWSVANE_SANITIZER_ENV})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_PREFIX ${name}. TEST_LIST ${name}_cases NO_PRETTY_VALUES)
    # GoogleTest's discovery splits list-valued properties such as ENVIRONMENT
    # into separate arguments, so the properties are set on the discovered
    # cases by a file of our own, read by CTest after the discovery's file.
    set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${properties_file}
        "if(${name}_cases)\n"
        "    set_tests_properties(\${${name}_cases} PROPERTIES\n"
        "        ENVIRONMENT [==[${env}]==]\n"
        "        TIMEOUT ${NEWSVANE_TEST_CASE_TIMEOUT}\n"
        "        RESOURCE_LOCK ${name})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()
