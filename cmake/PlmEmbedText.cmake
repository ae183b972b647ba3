# Writes a C++ header that holds a text file's contents as one constant,
#   inline constexpr char <NAME>[] = R"...";  (in namespace NAMESPACE)
# so a script can live in a file of its own, where its linter reads it, and still be
# built into the program unchanged. Fails when the text holds the raw string's end.
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<constant> -DNAMESPACE=<namespace> -P PlmEmbedText.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var INPUT OUTPUT NAME NAMESPACE)
    if(NOT ${var})
        message(FATAL_ERROR "PlmEmbedText: ${var} is not set")
    endif()
endforeach()

file(READ "${INPUT}" text)
set(delimiter "embedded_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "PlmEmbedText: ${INPUT} holds )${delimiter}\", which would end the constant early")
endif()

cmake_path(RELATIVE_PATH INPUT BASE_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/.." OUTPUT_VARIABLE shown)
set(header "// Made from ${shown} by cmake/PlmEmbedText.cmake at build time; edit that file, not this one.
#pragma once

namespace ${NAMESPACE} {

inline constexpr char ${NAME}[] = R\"${delimiter}(${text})${delimiter}\";

} // namespace ${NAMESPACE}
")
file(WRITE "${OUTPUT}" "${header}")
