# 32-bit Linux code. Floats use SSE because an emulated x87 is ten times slower still.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
add_compile_options(-m32 -msse2 -mfpmath=sse -fno-pie)
add_link_options(-m32 -no-pie)
