# plm_write_product_manifest(<object folders file> <deliverables file>)
# Writes what the macOS stages (scripts/macos/compile.py, scripts/macos/link.sh) work from,
# for every deliverable the bundle functions recorded (PLM_DELIVERABLES, cmake/PlmBundle.cmake):
#   <object folders file>: which object folders of this build hold the product's code and
#     the macOS version each one is built for, so that the compile stage can pick the
#     product's translation units out of compile_commands.json: one line per static library
#     or program that ends up in a deliverable,
#       <object folder, relative to the build folder> <TAB> <macOS deployment target>
#     The version is the one a Mac's build compiles the target for, its own folder's
#     CMAKE_OSX_DEPLOYMENT_TARGET (common/ sets NodeSetup's, the lower one, for what both
#     deliverables link). A library built for a newer macOS than a deliverable that links it
#     is refused here: it may call what the deliverable's oldest macOS lacks;
#   <deliverables file>: one line per deliverable, <target> <TAB> <macOS deployment target>,
#     each of which the link stage must link and check.
function(plm_write_product_manifest file deliverables_file)
    get_property(deliverables GLOBAL PROPERTY PLM_DELIVERABLES)
    if(NOT deliverables)
        message(FATAL_ERROR "plm_write_product_manifest: no deliverable recorded; call it after the folders that make them")
    endif()
    set(lines "")
    set(deliverable_lines "")
    foreach(shipped IN LISTS deliverables)
        get_target_property(dir ${shipped} SOURCE_DIR)
        get_directory_property(version DIRECTORY "${dir}" DEFINITION CMAKE_OSX_DEPLOYMENT_TARGET)
        if(NOT version)
            message(FATAL_ERROR "${shipped}: no macOS deployment target set for ${dir}")
        endif()
        string(APPEND deliverable_lines "${shipped}\t${version}\n")
        _plm_own_link_closure(${shipped} closure)
        foreach(t IN LISTS closure)
            get_target_property(binary_dir ${t} BINARY_DIR)
            get_target_property(own_dir ${t} SOURCE_DIR)
            get_directory_property(own_version DIRECTORY "${own_dir}" DEFINITION CMAKE_OSX_DEPLOYMENT_TARGET)
            if(NOT own_version OR own_version VERSION_GREATER version)
                message(FATAL_ERROR "${t} is built for macOS '${own_version}' (CMAKE_OSX_DEPLOYMENT_TARGET of ${own_dir}), "
                    "but ${shipped}, which links it, runs from ${version} on")
            endif()
            file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${binary_dir}/CMakeFiles/${t}.dir")
            string(APPEND lines "${rel}\t${own_version}\n")
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT "${file}" CONTENT "${lines}" @ONLY)
    file(CONFIGURE OUTPUT "${deliverables_file}" CONTENT "${deliverable_lines}" @ONLY)
endfunction()

# The target itself and every library of this project it links, directly or through
# another of our libraries. Imported targets (Qt) and generator expressions are skipped.
function(_plm_own_link_closure target out)
    set(seen "")
    set(closure "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(imported ${t} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        set(deps "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND closure ${t})
            get_target_property(deps ${t} LINK_LIBRARIES)
        endif()
        get_target_property(public ${t} INTERFACE_LINK_LIBRARIES)
        foreach(dep IN LISTS deps public)
            if(dep AND NOT dep MATCHES "^\\$<" AND NOT dep MATCHES "-NOTFOUND$")
                list(APPEND queue ${dep})
            endif()
        endforeach()
    endwhile()
    set(${out} ${closure} PARENT_SCOPE)
endfunction()
