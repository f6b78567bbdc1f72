# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package. The same rules serve a system prefix (/usr) and a relocatable bundle
# (any folder, e.g. ~/Applications/tovak): the program finds everything it needs relative to bin/.
include(GNUInstallDirs)

set(TOVAK_APP_ID "org.tovak.Tovak" CACHE STRING "Reverse-DNS application id: names the desktop entry, the icon and the metainfo")

# The udev rules folder, below the install prefix whatever the build host has: /usr/lib/udev/rules.d in the
# package, DIR/lib/udev/rules.d in a bundle installed with --prefix DIR. udev's pkg-config file would give the
# host's absolute folder, which differs between hosts and lies outside any other prefix.
set(TOVAK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Folder of the udev rule, relative to the install prefix")
# A build folder configured before may hold the host's absolute folder: it gives way to the one below the prefix.
if(IS_ABSOLUTE "${TOVAK_UDEV_RULES_DIR}")
    message(STATUS "The udev rule goes below the install prefix, in lib/udev/rules.d, not in ${TOVAK_UDEV_RULES_DIR}")
    set(TOVAK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Folder of the udev rule, relative to the install prefix" FORCE)
endif()

set(TOVAK_HOMEPAGE "https://tovak.org")
set(TOVAK_BUG_TRACKER "https://tovak.org/issues")
# The store's screenshots: made by scripts/screenshots.sh, kept in share/screenshots, published beside the home
# page and installed with the metainfo.
set(TOVAK_SCREENSHOT_URL "${TOVAK_HOMEPAGE}/screenshots")
set(TOVAK_SCREENSHOTS authenticate.png settings.png unlocked.png)

set(TOVAK_EXECUTABLE tovak)
tovak_udev_hex("${TOVAK_VENDOR_ID}" TOVAK_UDEV_VENDOR_ID)
tovak_udev_hex("${TOVAK_PRODUCT_ID}" TOVAK_UDEV_PRODUCT_ID)
# The drive's USB id as the kernel's modalias writes it (upper-case hex), so that a software centre can offer
# the program when the drive is plugged in.
string(TOUPPER "${TOVAK_UDEV_VENDOR_ID}" modalias_vendor)
string(TOUPPER "${TOVAK_UDEV_PRODUCT_ID}" modalias_product)
set(TOVAK_MODALIAS "usb:v${modalias_vendor}p${modalias_product}d*")
set(TOVAK_SHARE ${PROJECT_SOURCE_DIR}/share)
configure_file(${TOVAK_SHARE}/linux/${TOVAK_APP_ID}.desktop.in ${PROJECT_BINARY_DIR}/share/${TOVAK_APP_ID}.desktop @ONLY)
configure_file(${TOVAK_SHARE}/linux/${TOVAK_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/share/${TOVAK_APP_ID}.metainfo.xml @ONLY)

# Manual pages, compressed as Debian wants them (-n: no time stamp, so the package is reproducible).
find_program(GZIP gzip REQUIRED)
set(TOVAK_MAN_PAGES)
foreach(page tovak.1 tovak-sim.1 tovakctl.1)
    configure_file(${TOVAK_SHARE}/man/${page} ${PROJECT_BINARY_DIR}/share/man/${page} @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/share/man/${page}.gz
        COMMAND ${GZIP} -9nf -k ${PROJECT_BINARY_DIR}/share/man/${page}
        DEPENDS ${PROJECT_BINARY_DIR}/share/man/${page}
        COMMENT "Compressing ${page}")
    list(APPEND TOVAK_MAN_PAGES ${PROJECT_BINARY_DIR}/share/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TOVAK_MAN_PAGES})

install(TARGETS tovak tovak-sim tovakctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tovakctl_full RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovak)
install(FILES ${TOVAK_SHARE}/bash-completion/tovakctl DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_BINARY_DIR}/packaging/70-tovak.rules DESTINATION ${TOVAK_UDEV_RULES_DIR})
install(FILES ${PROJECT_BINARY_DIR}/share/${TOVAK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/share/${TOVAK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
list(TRANSFORM TOVAK_SCREENSHOTS PREPEND ${TOVAK_SHARE}/screenshots/ OUTPUT_VARIABLE TOVAK_SCREENSHOT_FILES)
install(FILES ${TOVAK_SCREENSHOT_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tovak/screenshots)
install(FILES ${TOVAK_SHARE}/icons/${TOVAK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${TOVAK_SHARE}/icons/${size}x${size}/${TOVAK_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TOVAK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian changelog that every package carries, compressed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP} -9nf -k ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

# cpack -G DEB: run-time dependencies from the libraries the programs link (dpkg-shlibdeps), plus the disk
# service the program talks to over D-Bus. After install and removal udev reloads its rules and the drive's
# device is triggered, so a drive already plugged in becomes accessible at once.
set(CPACK_PACKAGE_NAME tovak)
set(CPACK_PACKAGE_VENDOR "The tovak developers")
set(CPACK_PACKAGE_CONTACT "The tovak developers <developers@tovak.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility for hardware-encrypting USB drives with time limits")
set(CPACK_PACKAGE_DESCRIPTION "Finds hardware-encrypting USB flash drives with time limits, unlocks them with\none or two passwords, logs them off after releasing their volumes, and sets\nthem up: areas, passwords, encryption key, erase and idle periods.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripComments.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "udisks2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd, qt6-translations-l10n, udisks2-lvm2")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOVAK_HOMEPAGE}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/postinst.in ${PROJECT_BINARY_DIR}/packaging/debian/postinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/postrm.in ${PROJECT_BINARY_DIR}/packaging/debian/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/debian/postinst ${PROJECT_BINARY_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_GENERATOR DEB)
include(CPack)
