# The build tree mirrors the macOS host bundle, so that every path the plugins and the
# helper derive from the executable directory works unchanged here:
#   PLM.app/Contents/MacOS/plm-host
#   PLM.app/Contents/PlugIns/<plugin libraries>
#   PLM.app/Contents/Helpers/NodeSetup.app/Contents/MacOS/NodeSetup
set(PLM_BUNDLE_DIR "${CMAKE_BINARY_DIR}/PLM.app" CACHE INTERNAL "")
set(PLM_HOST_DIR "${PLM_BUNDLE_DIR}/Contents/MacOS" CACHE INTERNAL "")
set(PLM_PLUGIN_DIR "${PLM_BUNDLE_DIR}/Contents/PlugIns" CACHE INTERNAL "")
set(PLM_HELPERS_DIR "${PLM_BUNDLE_DIR}/Contents/Helpers" CACHE INTERNAL "")

# GCC marks some template statics as unique symbols, which makes glibc refuse to unload
# the library; a host must be able to unload a plugin for real. Applies to everything
# linked into a plugin, its static logic libraries included.
function(plm_keep_unloadable target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

# plm_add_plugin_logic(<target> SOURCES ...)
# The deciding code of a plugin: a static library that the plugin, tests, benchmarks and
# fuzz targets all link. Inside the plugin it stays private: the library shows the host
# its entry points only.
function(plm_add_plugin_logic target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    plm_keep_unloadable(${target})
endfunction()

# plm_add_plugin(<target> SOURCES ... [LIBRARIES ...])
# One Qt plugin of the host: a module library (never linked against, only loaded),
# placed in the bundle's PlugIns folder, with the run paths the host bundle expects.
function(plm_add_plugin target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE plm_interfaces ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES
        PREFIX "lib"
        LIBRARY_OUTPUT_DIRECTORY "${PLM_PLUGIN_DIR}"
        BUILD_WITH_INSTALL_RPATH ON)
    plm_keep_unloadable(${target})
    if(APPLE)
        set_target_properties(${target} PROPERTIES
            INSTALL_NAME_DIR "@rpath"
            INSTALL_RPATH "@executable_path/../Frameworks;@loader_path/../Frameworks;/Applications/PLM.app/Contents/Frameworks")
    else()
        # Both bundle-relative run paths name Contents/Frameworks; $ORIGIN is the loader path.
        set_target_properties(${target} PROPERTIES
            INSTALL_RPATH "$ORIGIN/../Frameworks")
    endif()
endfunction()

# plm_add_plugin_resources(<target> <set name> PREFIX <prefix> BASE <dir> FILES ...)
# Files a plugin carries: compiled into the library uncompressed, registered while it is loaded.
function(plm_add_plugin_resources target set_name)
    cmake_parse_arguments(ARG "" "PREFIX;BASE" "FILES" ${ARGN})
    qt_add_resources(${target} ${set_name}
        PREFIX "${ARG_PREFIX}"
        BASE "${ARG_BASE}"
        FILES ${ARG_FILES}
        OPTIONS -no-compress)
endfunction()
