# The operator's language: translations/qtm-assistant_<language>.ts, kept in
# the repository, become qtm-assistant_<language>.qm in <build>/translations
# (where the program looks first) and are installed into
# <datadir>/qtm-assistant/translations.
#
#   cmake --build build --target update_translations
#
# runs lupdate over every source of the program's libraries and the program
# itself and brings the .ts files up to date (new texts come in unfinished,
# texts that are gone are dropped); translate them with Qt Linguist
# (linguist translations/qtm-assistant_de.ts) and commit the .ts file. The test
# "translations" fails while a text is unfinished or a translation is obsolete.

set(QTM_TS_FILES ${CMAKE_SOURCE_DIR}/translations/qtm-assistant_de.ts)
set(QTM_QM_DIR ${CMAKE_BINARY_DIR}/translations)
set(QTM_TRANSLATION_DIR ${CMAKE_INSTALL_DATADIR}/qtm-assistant/translations)

# Every C++ source and header of the layers and the program, by absolute path.
set(QTM_TRANSLATED_SOURCES)
foreach(layer qtm_runtime qtm_platform qtm_engine qtm_wizard qtm_ui qtm-assistant)
    get_target_property(layer_dir ${layer} SOURCE_DIR)
    get_target_property(layer_sources ${layer} SOURCES)
    foreach(source ${layer_sources})
        if(source MATCHES "\\.(cpp|h)$")
            get_filename_component(source ${source} ABSOLUTE BASE_DIR ${layer_dir})
            list(APPEND QTM_TRANSLATED_SOURCES ${source})
        endif()
    endforeach()
endforeach()

set_source_files_properties(${QTM_TS_FILES} PROPERTIES OUTPUT_LOCATION ${QTM_QM_DIR})
qt_add_translations(qtm-assistant
    TS_FILES ${QTM_TS_FILES}
    SOURCES ${QTM_TRANSLATED_SOURCES}
    INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}
    LUPDATE_OPTIONS -locations none -no-obsolete
    QM_FILES_OUTPUT_VARIABLE QTM_QM_FILES)
install(FILES ${QTM_QM_FILES} DESTINATION ${QTM_TRANSLATION_DIR})

# The same list of sources for the test that checks the catalogues.
list(JOIN QTM_TRANSLATED_SOURCES "\n" QTM_SOURCES_TEXT)
file(WRITE ${QTM_QM_DIR}/sources.lst "-I${CMAKE_SOURCE_DIR}\n${QTM_SOURCES_TEXT}\n")

# Where the installed program finds its catalogues: relative to its own
# folder first (a relocated installation), then the configured place.
file(RELATIVE_PATH QTM_TRANSLATION_RELATIVE
    ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qtm-assistant
    ${CMAKE_INSTALL_PREFIX}/${QTM_TRANSLATION_DIR})
target_compile_definitions(qtm-assistant PRIVATE
    QTM_TRANSLATIONS_RELATIVE="${QTM_TRANSLATION_RELATIVE}"
    QTM_TRANSLATIONS_INSTALLED="${CMAKE_INSTALL_PREFIX}/${QTM_TRANSLATION_DIR}")
