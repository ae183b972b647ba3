# The CMake package PelmoraSupport, which a host's build finds the installed deliverables by:
#   find_package(PelmoraSupport 1 CONFIG REQUIRED [COMPONENTS plugins helper])
#   target_link_libraries(<host> PRIVATE PelmoraSupport::Interfaces)
# It gives the interface headers as a target and the installed files' paths as variables
# (PelmoraSupportConfig.cmake.in lists them). Installed with the headers, component headers,
# into <prefix>/lib/cmake/PelmoraSupport; the headers into <prefix>/include/PelmoraSupport.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(plm_install_package)
    set(package PelmoraSupport)
    set(include_dir "${CMAKE_INSTALL_INCLUDEDIR}/${package}")
    set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/${package}")
    install(TARGETS plm_interfaces EXPORT ${package}Targets
        FILE_SET HEADERS DESTINATION "${include_dir}" COMPONENT headers
        INCLUDES DESTINATION "${include_dir}")
    install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION "${package_dir}" COMPONENT headers)

    # One variable per installed file, named after its target, so a new plugin or helper
    # shows up in the package by itself.
    set(PLM_PACKAGE_FILES "")
    get_property(plugins GLOBAL PROPERTY PLM_PLUGINS)
    foreach(plugin IN LISTS plugins)
        string(TOUPPER "${plugin}" name)
        string(APPEND PLM_PACKAGE_FILES
            "set(${package}_${name}_PLUGIN \"\${${package}_PLUGIN_DIR}/$<TARGET_FILE_NAME:${plugin}>\")\n"
            "list(APPEND ${package}_PLUGINS \"\${${package}_${name}_PLUGIN}\")\n")
    endforeach()
    get_property(helpers GLOBAL PROPERTY PLM_HELPERS)
    foreach(helper IN LISTS helpers)
        string(TOUPPER "${helper}" name)
        string(APPEND PLM_PACKAGE_FILES
            "set(${package}_${name}_BUNDLE \"\${${package}_HELPERS_DIR}/${helper}.app\")\n"
            "set(${package}_${name}_EXECUTABLE \"\${${package}_${name}_BUNDLE}/Contents/MacOS/$<TARGET_FILE_NAME:${helper}>\")\n"
            "list(APPEND ${package}_HELPER_EXECUTABLES \"\${${package}_${name}_EXECUTABLE}\")\n")
    endforeach()

    set(PLM_PACKAGE_BUNDLE_DIR "${PLM_HOST_BUNDLE_NAME}")
    set(staged "${CMAKE_BINARY_DIR}/package")
    configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in"
        "${staged}/${package}Config.cmake.in"
        INSTALL_DESTINATION "${package_dir}"
        PATH_VARS PLM_PACKAGE_BUNDLE_DIR)
    # The file names come from the targets (lib<name>.so here, .dylib on a Mac).
    file(GENERATE OUTPUT "${staged}/${package}Config.cmake" INPUT "${staged}/${package}Config.cmake.in")
    write_basic_package_version_file("${staged}/${package}ConfigVersion.cmake"
        VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
    install(FILES "${staged}/${package}Config.cmake" "${staged}/${package}ConfigVersion.cmake"
        DESTINATION "${package_dir}" COMPONENT headers)
endfunction()
