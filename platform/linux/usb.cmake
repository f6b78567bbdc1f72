# SPDX-License-Identifier: GPL-3.0-or-later
# USB access over libusb-1.0, and the udev rule that lets the logged-in user open the drive.
target_sources(tovak_linux PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LibusbBus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LibusbBus.h
    ${CMAKE_CURRENT_LIST_DIR}/LibusbDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LibusbDevice.h)
target_link_libraries(tovak_linux PUBLIC PkgConfig::LIBUSB)

# udev matches the IDs as four lower-case hex digits, without a prefix.
function(tovak_udev_hex value output)
    math(EXPR number "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" digits "${number}")
    string(LENGTH "${digits}" length)
    while(length LESS 4)
        string(PREPEND digits "0")
        string(LENGTH "${digits}" length)
    endwhile()
    set(${output} "${digits}" PARENT_SCOPE)
endfunction()
tovak_udev_hex("${TOVAK_VENDOR_ID}" TOVAK_UDEV_VENDOR_ID)
tovak_udev_hex("${TOVAK_PRODUCT_ID}" TOVAK_UDEV_PRODUCT_ID)
configure_file(${PROJECT_SOURCE_DIR}/packaging/70-tovak.rules.in ${PROJECT_BINARY_DIR}/packaging/70-tovak.rules @ONLY)
