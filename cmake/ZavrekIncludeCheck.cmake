# zavrek_check_includes(<target> FOLDERS <folder>...)
#
# Makes <target> fail to build when one of its files includes one of our headers from
# a folder it may not use. Before any file of <target> compiles, every
# `#include "..."` and `#include <...>` line of its sources (its headers too, so a
# header-only use counts, which linking alone would not catch) is resolved the way the
# compiler does: beside the including file first ("..." only), then below each of
# ZAVREK_INCLUDE_ROOTS in turn (src/, server/ and the project's folder). A header found
# inside the project must sit directly in one of FOLDERS; the build stops with the
# file, the line and the include.
#
#   <target>  a library or program; its SOURCES (as set when this is called) are read.
#   FOLDERS   folders relative to the project's folder whose headers it may include,
#             its own among them: "src/panes", "server/http", "vocabulary". Each names
#             one folder, not its subfolders: "src/panes" allows "panes/x.h", not
#             "panes/ui/x.h".
#
# Since every root is tried, a program that includes the server's internals is caught
# as surely as a folder that climbs up its own tree. Headers outside the project (Qt,
# the standard library) are not checked. Run as a script
# (cmake -DZAVREK_INCLUDE_CHECK=<file> -P this file) it checks the target that <file>
# describes.

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
set(_zavrek_include_check_script "${CMAKE_CURRENT_LIST_FILE}")

function(zavrek_check_includes target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FOLDERS")
    if(NOT ARG_FOLDERS OR ARG_UNPARSED_ARGUMENTS OR NOT ZAVREK_INCLUDE_ROOTS)
        message(FATAL_ERROR "zavrek_check_includes(${target} FOLDERS <folder>...), "
                            "with ZAVREK_INCLUDE_ROOTS set")
    endif()
    set(project_root "${ZAVREK_INCLUDE_ROOT}")
    set(roots "${ZAVREK_INCLUDE_ROOTS}")
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files)
    foreach(s IN LISTS sources)
        if(s MATCHES "\\.(h|hpp|cpp|cc)$")
            get_filename_component(s "${s}" ABSOLUTE BASE_DIR "${source_dir}")
            list(APPEND files "${s}")
        endif()
    endforeach()
    set(args "${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.cmake")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp")
    # Rewritten only when it changes, so an unchanged target is not checked again.
    file(CONFIGURE OUTPUT "${args}" CONTENT [[
set(CHECK_TARGET "@target@")
set(CHECK_PROJECT "@project_root@")
set(CHECK_ROOTS "@roots@")
set(CHECK_FOLDERS "@ARG_FOLDERS@")
set(CHECK_FILES "@files@")
]] @ONLY)
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DZAVREK_INCLUDE_CHECK=${args}"
                -P "${_zavrek_include_check_script}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${files} "${args}" "${_zavrek_include_check_script}"
        COMMENT "Checking which folders ${target} includes from"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_includes)
endfunction()

function(_zavrek_run_include_check)
    include("${ZAVREK_INCLUDE_CHECK}")
    set(failures)
    foreach(file IN LISTS CHECK_FILES)
        get_filename_component(dir "${file}" DIRECTORY)
        # <...> counts too: the compiler finds our headers through the include folders
        # either way, only "..." looks beside the file first.
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]+)[\">].*$" "\\1" include "${line}")
            string(REGEX MATCH "^[^\"<]*\"" quoted "${line}")
            set(found "")
            if(quoted AND EXISTS "${dir}/${include}")
                set(found "${dir}/${include}")
            else()
                foreach(root IN LISTS CHECK_ROOTS)
                    if(EXISTS "${root}/${include}")
                        set(found "${root}/${include}")
                        break()
                    endif()
                endforeach()
            endif()
            if(found STREQUAL "")
                continue()
            endif()
            cmake_path(NORMAL_PATH found)
            cmake_path(IS_PREFIX CHECK_PROJECT "${found}" NORMALIZE below_root)
            if(NOT below_root)
                continue()
            endif()
            file(RELATIVE_PATH relative "${CHECK_PROJECT}" "${found}")
            get_filename_component(folder "${relative}" DIRECTORY)
            if(folder STREQUAL "")
                set(folder ".")
            endif()
            if(folder IN_LIST CHECK_FOLDERS)
                continue()
            endif()
            # The line number, found only for a line that fails.
            file(READ "${file}" text)
            string(FIND "${text}" "${line}" at)
            string(SUBSTRING "${text}" 0 ${at} before)
            string(REGEX MATCHALL "\n" breaks "${before}")
            list(LENGTH breaks number)
            math(EXPR number "${number} + 1")
            file(RELATIVE_PATH shown "${CHECK_PROJECT}" "${file}")
            list(APPEND failures
                "${shown}:${number}: includes \"${include}\" from ${folder}/, which ${CHECK_TARGET} may not use")
        endforeach()
    endforeach()
    if(failures)
        string(REPLACE ";" "\n  " failures "${failures}")
        string(REPLACE ";" " " folders "${CHECK_FOLDERS}")
        message(FATAL_ERROR "Include against the layering:\n  ${failures}\n"
                            "${CHECK_TARGET} may include from: ${folders}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ZAVREK_INCLUDE_CHECK)
    _zavrek_run_include_check()
endif()
