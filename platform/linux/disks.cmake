# SPDX-License-Identifier: GPL-3.0-or-later
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(tovak_linux PUBLIC Qt6::DBus)
target_sources(tovak_linux PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/UDisks2Operations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SysfsBlockHolders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcVolumeUsers.cpp
)
