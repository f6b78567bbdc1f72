# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it has staged the stripped files: drops the compilers' version notes (.comment) from the
# programs, as Debian's own stripping does, so that the package carries no section the programs do not need.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment "${program}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "objcopy could not drop the .comment section of ${program}")
    endif()
endforeach()
