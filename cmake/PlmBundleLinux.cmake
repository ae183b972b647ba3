# The Linux shape of the bundle tree (see PlmBundle.cmake): what the tests run.

# A plugin is a module library, only ever loaded, never linked against. Its run path
# stands for both bundle-relative ones of the Mac: $ORIGIN is the loader path, and from
# Contents/PlugIns it reaches Contents/Frameworks.
function(plm_platform_add_plugin_library target)
    qt_add_plugin(${target})
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN/../Frameworks")
endfunction()

function(plm_platform_host_settings target)
endfunction()

# There are no application bundles here: the program goes where the bundle would put it,
# and the Info.plist beside it, so the tree has the Mac's shape.
function(plm_platform_helper_bundle target info_plist)
    set(bundle "${PLM_HELPERS_DIR}/${target}.app")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${bundle}/Contents/MacOS")
    configure_file("${info_plist}" "${bundle}/Contents/Info.plist" @ONLY)
    install(TARGETS ${target} RUNTIME DESTINATION "${PLM_INSTALL_HELPERS_DIR}/${target}.app/Contents/MacOS"
        COMPONENT helper)
    install(FILES "${bundle}/Contents/Info.plist" DESTINATION "${PLM_INSTALL_HELPERS_DIR}/${target}.app/Contents"
        COMPONENT helper)
endfunction()
