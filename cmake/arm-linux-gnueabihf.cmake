# 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit, armhf):
# long double is double.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(civka_triple arm-linux-gnueabihf)
set(civka_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
