# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(tovak_linux PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ProcMountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysfsRegistry.cpp
)
