# Builds the fixture project and expects the include check to pass the library that
# keeps to its folders and to stop each of the others, naming file, line and include.
#   cmake -DFIXTURE=<dir> -DBINARY=<dir> -DCMAKE_DIR=<our cmake/> -DGENERATOR=<g> -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${BINARY}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${BINARY}" -G "${GENERATOR}"
                        "-DZAVREK_CMAKE_DIR=${CMAKE_DIR}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(code)
    message(FATAL_ERROR "The fixture does not configure:\n${out}")
endif()

function(build target expected)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target ${target}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expected STREQUAL "")
        if(code)
            message(FATAL_ERROR "${target} keeps to its folders but does not build:\n${out}")
        endif()
        return()
    endif()
    string(FIND "${out}" "${expected}" at)
    if(NOT code OR at EQUAL -1)
        message(FATAL_ERROR "${target} should stop with \"${expected}\":\n${out}")
    endif()
endfunction()

build(fixture_clean "")
build(fixture_upward [[src/panes/upward.h:3: includes "app/root.h" from src/app/]])
build(fixture_widget [[src/panes/widgetuser.h:4: includes "ui/widget.h" from src/panes/ui/]])
build(fixture_angled [[src/panes/angled.h:3: includes "app/root.h" from src/app/]])
build(fixture_server [[src/panes/serveruser.h:3: includes "content/inner.h" from server/content/]])
