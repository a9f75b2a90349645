# Shared part of the toolchain files for Debian's cross compilers: the
# including file sets civka_triple and civka_qemu. Programs are linked
# statically, so that qemu-user runs them without a sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${civka_triple}-gcc)
set(CMAKE_CXX_COMPILER ${civka_triple}-g++)
# The cross compiler's own libraries, and Debian's multiarch packages for the
# target, whose libraries live in /usr/lib/<triple>.
set(CMAKE_FIND_ROOT_PATH /usr/${civka_triple} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/static-archives.cmake)
# The host's .pc files describe host libraries: none of them may be linked.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${civka_triple}/pkgconfig:/usr/${civka_triple}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${civka_qemu})
