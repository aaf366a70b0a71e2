target_sources(DevicesBench PRIVATE ${PROJECT_SOURCE_DIR}/tests/devices/FakeCamera.cpp)
