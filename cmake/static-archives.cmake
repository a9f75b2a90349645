# Read after CMake's platform files: a static link finds archives only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
