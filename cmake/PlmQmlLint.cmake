# Runs qmllint over one QML document and fails on any of its warnings. Names the document
# takes from the context that the C++ side sets (context properties) are unknown to the
# linter; those listed in CONTEXT are accepted, any other unqualified name is a finding.
#   cmake -DQMLLINT=<qmllint> -DDOCUMENT=<file.qml> "-DCONTEXT=name;name" -P PlmQmlLint.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var QMLLINT DOCUMENT)
    if(NOT ${var})
        message(FATAL_ERROR "PlmQmlLint: ${var} is not set")
    endif()
endforeach()

execute_process(
    COMMAND "${QMLLINT}" --unqualified info --json - "${DOCUMENT}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE report
    ERROR_VARIABLE errors)
file(READ "${DOCUMENT}" text)

set(findings "")
string(JSON files_count ERROR_VARIABLE json_error LENGTH "${report}" files)
if(json_error)
    message(FATAL_ERROR "qmllint gave no report for ${DOCUMENT} (exit ${status}): ${errors}${report}")
endif()
math(EXPR last_file "${files_count} - 1")
foreach(f RANGE ${last_file})
    string(JSON warnings_count LENGTH "${report}" files ${f} warnings)
    if(warnings_count EQUAL 0)
        continue()
    endif()
    math(EXPR last_warning "${warnings_count} - 1")
    foreach(w RANGE ${last_warning})
        string(JSON warning GET "${report}" files ${f} warnings ${w})
        string(JSON type GET "${warning}" type)
        string(JSON message GET "${warning}" message)
        string(JSON line GET "${warning}" line)
        string(JSON column GET "${warning}" column)
        set(where "${DOCUMENT}:${line}:${column}")
        if(message STREQUAL "Unqualified access")
            string(JSON offset GET "${warning}" charOffset)
            string(JSON length GET "${warning}" length)
            string(SUBSTRING "${text}" ${offset} ${length} name)
            if(NOT name IN_LIST CONTEXT)
                string(APPEND findings "${where}: unqualified access to \"${name}\", which the context does not set\n")
            endif()
        elseif(type STREQUAL "warning" OR type STREQUAL "critical")
            string(APPEND findings "${where}: ${message}\n")
        endif()
    endforeach()
endforeach()

if(findings OR NOT status EQUAL 0)
    # Plain lines first, so each finding keeps its place in one line.
    message("${findings}${errors}")
    message(FATAL_ERROR "qmllint: findings in ${DOCUMENT} (exit ${status})")
endif()
message(STATUS "qmllint: ${DOCUMENT} is clean")
