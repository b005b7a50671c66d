# 32-bit Windows code for any processor from the Pentium Pro on: x87, no SSE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
add_compile_options(-march=i686)
