# Registering tests. Every test is a QtTest program run by CTest; its main (PLM_TEST_MAIN)
# gives it a scratch home, so nothing touches the real home folder, Documents or settings,
# also when a test binary is run by hand.
include_guard(GLOBAL)

# plm_use_built_plugins(<target>)
# Hands a program the paths of the built plugin libraries and of the stand-in host, and
# builds them first:
#   NODEPROBE_PATH, JOURNAL_PLUGIN_PATH, INFOPANEL_PATH   the plugin libraries
#   PLM_HOST_EXE                                          plm-host
function(plm_use_built_plugins target)
    target_compile_definitions(${target} PRIVATE
        NODEPROBE_PATH="$<TARGET_FILE:nodeprobe>"
        JOURNAL_PLUGIN_PATH="$<TARGET_FILE:journal>"
        INFOPANEL_PATH="$<TARGET_FILE:infopanel>"
        PLM_HOST_EXE="$<TARGET_FILE:plm-host>")
    add_dependencies(${target} nodeprobe journal infopanel plm-host)
endfunction()

# plm_use_built_program(<target> <define> <program>)
# Hands a program the path of another program built here, as the string <define>, and builds
# that one first: plm_use_built_program(tst_x NODESETUP_EXE NodeSetup).
function(plm_use_built_program target define program)
    target_compile_definitions(${target} PRIVATE ${define}="$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
endfunction()

# plm_use_test_paths(<target>)
# Hands a test, or a library of test helpers, the folders tests read:
#   PLM_BUNDLE_DIR, PLM_PLUGIN_DIR   the host bundle in the build tree
#   PLM_TEST_FIXTURES                tests/fixtures in the source tree (read only)
#   PLM_SOURCE_DIR                   the source tree
function(plm_use_test_paths target)
    target_compile_definitions(${target} PRIVATE
        PLM_BUNDLE_DIR="${PLM_BUNDLE_DIR}"
        PLM_PLUGIN_DIR="${PLM_PLUGIN_DIR}"
        PLM_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        PLM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# plm_add_test(<name> SOURCES ... [LIBRARIES ...] [LABELS ...] [TIMEOUT s])
# One QtTest program <name> from <name>.cpp (tst_<subject>), registered with CTest under the
# same name. It is given the built plugins and the test paths (both above).
# GUI tests run on the offscreen platform; a test that hangs is stopped after TIMEOUT
# seconds (default 300).
# The target plm-tests builds every test program and what it starts, plm-tests-<label> those
# of one label: a sanitizer build makes only what its tests run.
function(plm_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "plm_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE plm_test_support plm_interfaces Qt6::Test ${ARG_LIBRARIES})
    plm_use_built_plugins(${name})
    plm_use_test_paths(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set(groups plm-tests)
    foreach(label IN LISTS ARG_LABELS)
        list(APPEND groups "plm-tests-${label}")
    endforeach()
    foreach(group IN LISTS groups)
        if(NOT TARGET ${group})
            add_custom_target(${group})
        endif()
        add_dependencies(${group} ${name})
    endforeach()
endfunction()

# plm_add_fuzzer(<name> SOURCES ... LIBRARIES ...)
# A libFuzzer target over code that reads outside input, built only in the fuzz preset
# (clang, PLM_FUZZ), and registered as a test (label fuzz) that runs for PLM_FUZZ_SECONDS
# from the seed corpus in corpus/<name>/ beside the calling CMakeLists.txt. The target
# fuzzers builds them all.
function(plm_add_fuzzer name)
    if(NOT PLM_FUZZ)
        return()
    endif()
    # MAX_LEN: the largest input to try, where the reader accepts more than libFuzzer's
    # default, which grows inputs only to the largest seed (4 KiB here).
    cmake_parse_arguments(ARG "" "MAX_LEN" "SOURCES;LIBRARIES" ${ARGN})
    set(max_len)
    if(ARG_MAX_LEN)
        set(max_len -max_len=${ARG_MAX_LEN})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
    # New inputs go to the build tree; the seeds in the repository are only read.
    set(work "${CMAKE_CURRENT_BINARY_DIR}/corpus/${name}")
    file(MAKE_DIRECTORY "${work}")
    add_test(NAME ${name}
        COMMAND ${name} -max_total_time=${PLM_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${max_len}
                -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                "${work}" "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
endfunction()
