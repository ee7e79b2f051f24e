# Reads the #include lines of every source file under src/ and fails when a
# file includes a header of a layer above its own. The layers, from the bottom:
#   integration <- feeds <- storage <- fetcher, maintenance, popup, browser,
#   settings, wizard (the program libraries, which never include one another)
#   <- reader.
# The browser program links the integration libraries alone.
# Run as: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_integration integration)
set(allowed_feeds feeds integration)
set(allowed_storage storage feeds integration)
foreach(program fetcher maintenance popup settings wizard)
    set(allowed_${program} ${program} storage feeds integration)
endforeach()
set(allowed_browser browser integration)
set(allowed_reader reader settings wizard fetcher maintenance popup browser storage feeds
                   integration)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" layer ${source})
    if(NOT DEFINED allowed_${layer})
        string(APPEND violations "\n  ${source}: folder ${layer} has no place in the layers")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            continue() # a header beside the file
        endif()
        string(REGEX MATCH "^[^/]+" target ${header})
        if(NOT target IN_LIST allowed_${layer})
            string(APPEND violations "\n  ${source} includes ${header}")
        endif()
    endforeach()
endforeach()
if(violations)
    message(FATAL_ERROR "Includes that climb a layer or cross to another program:${violations}")
endif()
