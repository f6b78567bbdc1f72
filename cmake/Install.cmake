# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package. The same rules serve a system prefix (/usr) and a relocatable bundle
# (any folder, e.g. ~/Applications/tovak): the program finds everything it needs relative to bin/.
include(GNUInstallDirs)

set(TOVAK_APP_ID "org.tovak.Tovak" CACHE STRING "Reverse-DNS application id: names the desktop entry, the icon and the metainfo")

# The udev rules folder: where udev's own pkg-config file puts it, else lib/udev/rules.d below the prefix.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_get_variable(TOVAK_UDEV_DIR udev udevdir)
endif()
if(TOVAK_UDEV_DIR)
    set(TOVAK_UDEV_RULES_DIR "${TOVAK_UDEV_DIR}/rules.d" CACHE PATH "Folder of the udev rule")
else()
    set(TOVAK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE PATH "Folder of the udev rule")
endif()

set(TOVAK_EXECUTABLE tovak)
tovak_udev_hex("${TOVAK_VENDOR_ID}" TOVAK_UDEV_VENDOR_ID)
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "udisks2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkitd, qt6-translations-l10n, udisks2-lvm2")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tovak.org")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/postinst.in ${PROJECT_BINARY_DIR}/packaging/debian/postinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/postrm.in ${PROJECT_BINARY_DIR}/packaging/debian/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/debian/postinst ${PROJECT_BINARY_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_GENERATOR DEB)
include(CPack)
