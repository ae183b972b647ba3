# The build tree mirrors the macOS host bundle, so that every path the plugins and the
# helper derive from the executable directory works unchanged here:
#   PLM.app/Contents/MacOS/plm-host
#   PLM.app/Contents/PlugIns/<plugin libraries>
#   PLM.app/Contents/Helpers/NodeSetup.app/Contents/MacOS/NodeSetup
# `cmake --install` lays out the same tree under the install prefix, in a bundle folder
# named PLM_HOST_BUNDLE_NAME, in three components: plugins, helper and (with
# PLM_INSTALL_STAND_IN_HOST) stand-in-host; the headers and the CMake package are
# PlmPackage.cmake's. What differs between macOS and the Linux build (library kind, run
# paths, bundles) is in PlmBundleApple.cmake and PlmBundleLinux.cmake; this file holds
# what both share.
set(PLM_BUNDLE_DIR "${CMAKE_BINARY_DIR}/PLM.app" CACHE INTERNAL "")
set(PLM_HOST_DIR "${PLM_BUNDLE_DIR}/Contents/MacOS" CACHE INTERNAL "")
set(PLM_PLUGIN_DIR "${PLM_BUNDLE_DIR}/Contents/PlugIns" CACHE INTERNAL "")
set(PLM_HELPERS_DIR "${PLM_BUNDLE_DIR}/Contents/Helpers" CACHE INTERNAL "")

# The same folders relative to the install prefix. The build tree keeps PLM.app whatever the
# name, so scripts and tests find it in one place.
set(PLM_HOST_BUNDLE_NAME "PLM.app" CACHE STRING
    "Folder name of the host's application bundle that `cmake --install` fills (PLM.app, Pelmora.app, ...)")
if(NOT PLM_HOST_BUNDLE_NAME MATCHES "^[^/]+\\.app$")
    message(FATAL_ERROR "PLM_HOST_BUNDLE_NAME must be one folder name ending in .app: '${PLM_HOST_BUNDLE_NAME}'")
endif()
set(PLM_INSTALL_HOST_DIR "${PLM_HOST_BUNDLE_NAME}/Contents/MacOS" CACHE INTERNAL "")
set(PLM_INSTALL_PLUGIN_DIR "${PLM_HOST_BUNDLE_NAME}/Contents/PlugIns" CACHE INTERNAL "")
set(PLM_INSTALL_HELPERS_DIR "${PLM_HOST_BUNDLE_NAME}/Contents/Helpers" CACHE INTERNAL "")

# Where the host keeps its Qt frameworks; both bundle-relative paths lead there from the host
# executable or from a plugin in Contents/PlugIns, the absolute one serves a helper started
# on its own.
set(PLM_FRAMEWORK_RUN_PATHS
    "@executable_path/../Frameworks"
    "@loader_path/../Frameworks"
    "/Applications/PLM.app/Contents/Frameworks"
    CACHE INTERNAL "")

# Every file the bundle ships is made by one of the functions below, which records it here:
# the build's own list of deliverables (see plm_write_product_manifest).
define_property(GLOBAL PROPERTY PLM_DELIVERABLES
    BRIEF_DOCS "Targets the host bundle ships"
    FULL_DOCS "Added by plm_add_plugin, plm_add_host and plm_add_helper_bundle")
# The same by kind, for the installed CMake package (PlmPackage.cmake).
define_property(GLOBAL PROPERTY PLM_PLUGINS
    BRIEF_DOCS "Plugin targets" FULL_DOCS "Added by plm_add_plugin")
define_property(GLOBAL PROPERTY PLM_HELPERS
    BRIEF_DOCS "Helper bundle targets" FULL_DOCS "Added by plm_add_helper_bundle")

if(APPLE)
    include("${CMAKE_CURRENT_LIST_DIR}/PlmBundleApple.cmake")
else()
    include("${CMAKE_CURRENT_LIST_DIR}/PlmBundleLinux.cmake")
endif()

# GCC marks some template statics as unique symbols, which makes glibc refuse to unload
# the library; a host must be able to unload a plugin for real. Applies to everything
# linked into a plugin, its static logic libraries included.
function(plm_keep_unloadable target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

# plm_add_plugin_logic(<target> SOURCES ...)
# The deciding code of a plugin, or code a plugin shares with NodeSetup (common/): a static
# library that the plugin, tests, benchmarks and fuzz targets all link. Inside the plugin it
# stays private: the library shows the host its entry points only.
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
# One Qt plugin of the host, lib<target> in the bundle's PlugIns folder, with the run paths
# the host bundle expects (see plm_platform_add_plugin_library).
function(plm_add_plugin target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    plm_platform_add_plugin_library(${target})
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE plm_interfaces ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES
        PREFIX "lib"
        OUTPUT_NAME "${target}"
        LIBRARY_OUTPUT_DIRECTORY "${PLM_PLUGIN_DIR}")
    plm_keep_unloadable(${target})
    install(TARGETS ${target} LIBRARY DESTINATION "${PLM_INSTALL_PLUGIN_DIR}" COMPONENT plugins)
    set_property(GLOBAL APPEND PROPERTY PLM_DELIVERABLES ${target})
    set_property(GLOBAL APPEND PROPERTY PLM_PLUGINS ${target})
endfunction()

# plm_add_host(<target> SOURCES ...)
# The stand-in host program, in the bundle's Contents/MacOS. Installed only when asked for:
# a real host puts its own program there.
function(plm_add_host target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    qt_add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PLM_HOST_DIR}")
    plm_platform_host_settings(${target})
    if(PLM_INSTALL_STAND_IN_HOST)
        install(TARGETS ${target} RUNTIME DESTINATION "${PLM_INSTALL_HOST_DIR}" COMPONENT stand-in-host)
    endif()
    set_property(GLOBAL APPEND PROPERTY PLM_DELIVERABLES ${target})
endfunction()

# plm_add_helper_bundle(<target> INFO_PLIST <template> QT_CONF <file> SOURCES ...)
# A helper application: <target>.app in the bundle's Contents/Helpers, with its Info.plist
# (a template configured with @VAR@ references) and, once installed into the host bundle,
# a qt.conf that points Qt at the host's own plugins.
function(plm_add_helper_bundle target)
    cmake_parse_arguments(ARG "" "INFO_PLIST;QT_CONF" "SOURCES" ${ARGN})
    qt_add_executable(${target} ${ARG_SOURCES})
    plm_platform_helper_bundle(${target} "${ARG_INFO_PLIST}")
    install(FILES "${ARG_QT_CONF}"
        DESTINATION "${PLM_INSTALL_HELPERS_DIR}/${target}.app/Contents/Resources" COMPONENT helper)
    set_property(GLOBAL APPEND PROPERTY PLM_DELIVERABLES ${target})
    set_property(GLOBAL APPEND PROPERTY PLM_HELPERS ${target})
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
