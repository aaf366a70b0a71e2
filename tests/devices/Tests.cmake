# The real driver's tests are one program, which CTest runs inside a virtual machine. The machine
# boots once in CI, in the plain build; run the sanitizer builds' program by hand with run-in-vm.
add_executable(devices_vm_tests devices/vm/VividTest.cpp)
target_link_libraries(devices_vm_tests PRIVATE test_main test_support)
target_compile_options(devices_vm_tests PRIVATE -O0)
if(NOT VIDPACK_SANITIZE)
  add_test(NAME devices.Vivid
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/vm/run-in-vm ${PROJECT_SOURCE_DIR}/build/vm
                   $<TARGET_FILE:devices_vm_tests>)
  set_tests_properties(devices.Vivid PROPERTIES TIMEOUT 300)
endif()
