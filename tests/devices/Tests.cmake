# The real driver's tests are one program, which CTest runs inside one virtual machine.
add_executable(devices_vm_tests devices/vm/VividTest.cpp)
target_link_libraries(devices_vm_tests PRIVATE test_main test_support)
target_compile_options(devices_vm_tests PRIVATE -O0)
add_test(NAME devices.Vivid
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/vm/run-in-vm ${PROJECT_SOURCE_DIR}/build/vm
                 $<TARGET_FILE:devices_vm_tests>)
set_tests_properties(devices.Vivid PROPERTIES TIMEOUT 300)
