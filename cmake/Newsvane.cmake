# Helpers shared by the subsystem folders.

# A library of one subsystem: its folder is its include root.
function(newsvane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
    target_compile_definitions(${name} PUBLIC
        NEWSVANE_VERSION="${PROJECT_VERSION}")
endfunction()

# A GoogleTest executable run by CTest with the environment every test needs:
# offscreen Qt, a private runtime folder and WebEngine's sandbox off (tests run as root).
function(newsvane_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE newsvane_test_support GTest::gtest ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;NEWSVANE_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;NEWSVANE_STAGE_DIR=${NEWSVANE_STAGE_DIR}"
        TIMEOUT 600)
endfunction()
