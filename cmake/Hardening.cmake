# SPDX-License-Identifier: GPL-3.0-or-later
# Hardening of every program and library, as Debian builds its packages: a canary on every stack frame that
# holds an array or takes an address, the checked variants of the C library's string and memory functions,
# position-independent executables, and a relocation table made read-only after start, with every symbol
# bound at start so that no writable jump slot is left.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# The checked functions need the optimiser; a Debug build (the sanitizer and fuzz builds) goes without them.
# Any level given by the environment's flags is replaced, so that the two never clash.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
