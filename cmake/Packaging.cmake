# Installing the wizard and making its Debian package.
#
# The program finds its help file, ZVKDb.hlp, in its own folder, so the two
# always travel together:
#   build tree:  <build>/qtm-assistant and <build>/ZVKDb.hlp
#   installed:   <libexecdir>/qtm-assistant/qtm-assistant
#                <libexecdir>/qtm-assistant/ZVKDb.hlp
#                <bindir>/qtm-assistant -> the program above (a relative symlink;
#                the program's folder is the resolved one, so help is found)
#   menu:        <datadir>/applications/qtm-assistant.desktop and the icon in
#                the hicolor theme (scalable SVG and 48x48 PNG)

set(QTM_HELP_SOURCE ${CMAKE_SOURCE_DIR}/resources/ZVKDb.hlp)
set(QTM_HELP_BUILT ${CMAKE_BINARY_DIR}/ZVKDb.hlp)
add_custom_command(OUTPUT ${QTM_HELP_BUILT}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QTM_HELP_SOURCE} ${QTM_HELP_BUILT}
    DEPENDS ${QTM_HELP_SOURCE}
    COMMENT "Placing the help file beside qtm-assistant")
add_custom_target(qtm-help ALL DEPENDS ${QTM_HELP_BUILT})
add_dependencies(qtm-assistant qtm-help)

set(QTM_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qtm-assistant)
install(TARGETS qtm-assistant RUNTIME DESTINATION ${QTM_PROGRAM_DIR})
install(FILES ${QTM_HELP_SOURCE} DESTINATION ${QTM_PROGRAM_DIR})

# The command on the PATH: a symlink made here and installed as it is.
file(RELATIVE_PATH QTM_LINK_TARGET
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qtm-assistant/qtm-assistant)
set(QTM_LINK ${CMAKE_BINARY_DIR}/install-link/qtm-assistant)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-link)
file(CREATE_LINK ${QTM_LINK_TARGET} ${QTM_LINK} SYMBOLIC)
install(FILES ${QTM_LINK} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/resources/qtm-assistant.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/qtm-assistant.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/qtm-assistant-48.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
    RENAME qtm-assistant.png)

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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the window-system plugins, which Qt
# loads at run time, and SQLite, named also while the program is small.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsqlite3-0")
set(CPACK_STRIP_FILES ON)
include(CPack)
