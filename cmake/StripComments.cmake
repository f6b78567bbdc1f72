# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it has staged the stripped files: drops the compilers' version notes (.comment) from every
# program of the package, as Debian's own stripping does, so that it carries no section the programs do not
# need.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")  # an ELF file
        continue()
    endif()
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "objcopy could not drop the .comment section of ${file}")
    endif()
endforeach()
