# Provisioning through the setup helper, the script launch and the engine update script.
# Included from this folder's CMakeLists.txt.

plm_add_test(test_runtime_provisioning
    SOURCES test_runtime_provisioning.cpp
    LIBRARIES nodeprobe_core Qt6::Widgets)
target_compile_definitions(test_runtime_provisioning PRIVATE NODEPROBE_PATH="$<TARGET_FILE:nodeprobe>")
add_dependencies(test_runtime_provisioning nodeprobe)

plm_add_test(test_runtime_script_launch
    SOURCES test_runtime_script_launch.cpp
    LIBRARIES nodeprobe_core ${CMAKE_DL_LIBS})
target_compile_definitions(test_runtime_script_launch PRIVATE NODEPROBE_PATH="$<TARGET_FILE:nodeprobe>")
add_dependencies(test_runtime_script_launch nodeprobe)

plm_add_test(test_engine_update SOURCES test_engine_update.cpp)

# The built host on the paths that start nothing.
plm_add_test(test_runtime_provisioning_host SOURCES test_runtime_provisioning_host.cpp)
add_dependencies(test_runtime_provisioning_host nodeprobe)

# The built host starting the helper: needs root for a private mount namespace. A refusal
# makes the program skip, and CTest then reports the test as skipped, not passed.
plm_add_test(test_runtime_provisioning_namespace SOURCES test_runtime_provisioning_namespace.cpp
    LIBRARIES plm_distribution_server)
add_dependencies(test_runtime_provisioning_namespace nodeprobe)
set_tests_properties(test_runtime_provisioning_namespace PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   : ")
