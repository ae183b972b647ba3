# The macOS shape of the bundle (see PlmBundle.cmake).

# A plugin is a shared library (.dylib), not a loadable bundle: only a dylib carries an
# install name, and the host bundle expects "@rpath/<file name>" with the run paths that
# lead to its Frameworks folder. qt_add_plugin() would make a bundle here, so the library
# is declared with qt_add_library() and given what qt_add_plugin() adds.
function(plm_platform_add_plugin_library target)
    qt_add_library(${target} SHARED)
    target_compile_definitions(${target} PRIVATE QT_PLUGIN QT_DEPRECATED_WARNINGS)
    set_target_properties(${target} PROPERTIES
        SUFFIX ".dylib"
        MACOSX_RPATH ON
        INSTALL_NAME_DIR "@rpath"
        BUILD_WITH_INSTALL_NAME_DIR ON
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "${PLM_FRAMEWORK_RUN_PATHS}"
        # The project's version, without VERSION/SOVERSION: those would rename the file and
        # its install name. Compatible within a major version, as the interfaces are.
        MACHO_CURRENT_VERSION "${PROJECT_VERSION}"
        MACHO_COMPATIBILITY_VERSION "${PROJECT_VERSION_MAJOR}.0.0")
endfunction()

# The stand-in host finds Qt in its bundle's Frameworks folder once installed; in the
# build tree CMake's own run path to Qt serves.
function(plm_platform_host_settings target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "@executable_path/../Frameworks")
endfunction()

# A real application bundle. From <target>.app/Contents/MacOS, four levels up is the host's
# Contents folder, whose Frameworks folder holds the Qt the helper uses.
function(plm_platform_helper_bundle target info_plist)
    set_target_properties(${target} PROPERTIES
        MACOSX_BUNDLE ON
        MACOSX_BUNDLE_INFO_PLIST "${info_plist}"
        RUNTIME_OUTPUT_DIRECTORY "${PLM_HELPERS_DIR}"
        INSTALL_RPATH "@executable_path/../../../../Frameworks")
    # Qt's finalizer of an application bundle, run at the end of the folder, adds the bundle's
    # own Frameworks folder; the helper has none and uses the host's only, so the run path is
    # set once more after it.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL set_target_properties [[${target}]]
        PROPERTIES INSTALL_RPATH [[@executable_path/../../../../Frameworks]])")
    install(TARGETS ${target} BUNDLE DESTINATION "${PLM_INSTALL_HELPERS_DIR}" COMPONENT helper)
endfunction()

# Qt's CMake packages name more than a deliverable uses (Qt Quick brings Network, OpenGL and
# QmlModels, Qt Gui the OpenGL and AGL frameworks); a library loaded for nothing costs start-up
# time and must be present. The linker leaves out each one no symbol is bound from.
add_link_options(LINKER:-dead_strip_dylibs)
