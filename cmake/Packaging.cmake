# Installing the wizard and making its Debian package.
#
# The program finds its help file, ZVKDb.hlp, in its own folder, so the two
# always travel together:
#   build tree:  <build>/qtm-assistant and <build>/ZVKDb.hlp
#   installed:   <libexecdir>/qtm-assistant/qtm-assistant
#                <libexecdir>/qtm-assistant/ZVKDb.hlp
#                <bindir>/qtm-assistant -> the program above (a relative symlink;
#                the program's folder is the resolved one, so help is found)
#   menu:        <datadir>/applications/org.zvk.qtmassistant.desktop, the
#                AppStream metadata <datadir>/metainfo/org.zvk.qtmassistant.metainfo.xml
#                and the icon in the hicolor theme (scalable SVG and a PNG for
#                each size the theme lists)
#   catalogues:  <datadir>/qtm-assistant/translations/qtm-assistant_<language>.qm
#                (cmake/Translations.cmake); Qt's own come from Debian's
#                qt6-translations-l10n
#   manual:      <mandir>/man1/qtm-assistant.1.gz
#   documents:   <docdir>/copyright and changelog.gz, where Debian keeps them
#
# The manual page is roff written by hand (dist/qtm-assistant.1); it and the
# changelog are compressed at build time with gzip -9n, as Debian wants them.

# The help file, and the help file in another language where there is one
# (ZVKDb_de.hlp for German: add it here), each in resources/.
set(QTM_HELP_FILES ZVKDb.hlp)
set(QTM_HELP_SOURCES)
set(QTM_HELP_BUILT)
foreach(help ${QTM_HELP_FILES})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${help}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/${help}
            ${CMAKE_BINARY_DIR}/${help}
        DEPENDS ${CMAKE_SOURCE_DIR}/resources/${help}
        COMMENT "Placing ${help} beside qtm-assistant")
    list(APPEND QTM_HELP_SOURCES ${CMAKE_SOURCE_DIR}/resources/${help})
    list(APPEND QTM_HELP_BUILT ${CMAKE_BINARY_DIR}/${help})
endforeach()
add_custom_target(qtm-help ALL DEPENDS ${QTM_HELP_BUILT})
add_dependencies(qtm-assistant qtm-help)

# Hardened as Debian builds its programs: the symbol table read-only once
# loaded.
target_link_options(qtm-assistant PRIVATE LINKER:-z,relro LINKER:-z,now)

set(QTM_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qtm-assistant)
install(TARGETS qtm-assistant RUNTIME DESTINATION ${QTM_PROGRAM_DIR})
install(FILES ${QTM_HELP_SOURCES} DESTINATION ${QTM_PROGRAM_DIR})

# The command on the PATH: a symlink made here and installed as it is.
file(RELATIVE_PATH QTM_LINK_TARGET
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qtm-assistant/qtm-assistant)
set(QTM_LINK ${CMAKE_BINARY_DIR}/install-link/qtm-assistant)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-link)
file(CREATE_LINK ${QTM_LINK_TARGET} ${QTM_LINK} SYMBOLIC)
install(FILES ${QTM_LINK} DESTINATION ${CMAKE_INSTALL_BINDIR})

set(QTM_APP_ID org.zvk.qtmassistant)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${QTM_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${QTM_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/qtm-assistant.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/qtm-assistant-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME qtm-assistant.png)
endforeach()

set(QTM_GZIPPED)
foreach(source dist/qtm-assistant.1 dist/changelog)
    get_filename_component(name ${source} NAME)
    set(gzipped ${CMAKE_BINARY_DIR}/dist/${name}.gz)
    add_custom_command(OUTPUT ${gzipped}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
        COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${gzipped}
        DEPENDS ${CMAKE_SOURCE_DIR}/${source}
        COMMENT "Compressing ${name}")
    list(APPEND QTM_GZIPPED ${gzipped})
endforeach()
add_custom_target(qtm-dist-docs ALL DEPENDS ${QTM_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/dist/qtm-assistant.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qtm-assistant)

# Debian package: cpack -G DEB in the build directory (needs dpkg-dev for the
# library dependencies).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qtm-assistant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZVK")
set(CPACK_PACKAGE_CONTACT "ZVK QTM support <qtm-support@zvk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QTM Database Assistant Wizard: packages new student records for ZVK")
set(CPACK_PACKAGE_DESCRIPTION
    "A wizard for training sites of the ZVK QTM Database System. It collects the\n\
candidates, tests and QTM simulation test scores added since the last package,\n\
writes them into a dated package file in the site's archive, records the run in\n\
the transaction log and copies the package to a floppy disk.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds from the libraries the program links
# (Qt Core, D-Bus, Gui and Widgets, SQLite, GPGME, the C and C++ run-time): the
# window-system plugins (xcb), which Qt loads at run time, and GnuPG, whose
# gpg GPGME runs to encrypt the copies for the office.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, gnupg")
# Wayland sessions need Qt's Wayland plugin; without it Qt falls back on X11.
# Qt's own catalogues (the standard buttons in the operator's language).
# UDisks2 finds, mounts and ejects the USB sticks that drive letters stand
# for; without it a letter stands for a directory only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, udisks2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
