# 64-bit ARM (Raspberry Pi OS 64-bit): long double is IEEE quadruple precision.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(civka_triple aarch64-linux-gnu)
set(civka_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
