# The catalogues, built into quendrix_texts under :/i18n (Language.cpp).
# quendrix_ar.ts holds every shown text; quendrix_en.ts only the plural forms
# of the English source texts. A new language: copy quendrix_ar.ts to
# quendrix_LANG.ts, translate it in Qt Linguist, add it to languages below.
set(QUENDRIX_LANGUAGES ar)
set(QUENDRIX_TS_DIR ${PROJECT_SOURCE_DIR}/translations)
# What lupdate reads: the programs' sources, not the tests'.
file(GLOB_RECURSE QUENDRIX_SHOWN_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/common/*.cpp ${PROJECT_SOURCE_DIR}/common/*.h
  ${PROJECT_SOURCE_DIR}/stores/*.cpp ${PROJECT_SOURCE_DIR}/stores/*.h
  ${PROJECT_SOURCE_DIR}/control/*.cpp ${PROJECT_SOURCE_DIR}/control/*.h
  ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.h
  ${PROJECT_SOURCE_DIR}/server/*.cpp ${PROJECT_SOURCE_DIR}/server/*.h
  ${PROJECT_SOURCE_DIR}/card/*.cpp ${PROJECT_SOURCE_DIR}/picker/*.cpp
  ${PROJECT_SOURCE_DIR}/picker/*.h ${PROJECT_SOURCE_DIR}/station/*.cpp
  ${PROJECT_SOURCE_DIR}/station/*.h ${PROJECT_SOURCE_DIR}/setup/*.cpp
  ${PROJECT_SOURCE_DIR}/setup/*.h ${PROJECT_SOURCE_DIR}/tools/*.cpp
  ${PROJECT_SOURCE_DIR}/web/*.cpp ${PROJECT_SOURCE_DIR}/web/*.h)
set(QUENDRIX_SHOWN_SOURCES ${QUENDRIX_SHOWN_SOURCES} CACHE INTERNAL "")
set(ts_files)
foreach(language ${QUENDRIX_LANGUAGES})
  list(APPEND ts_files ${QUENDRIX_TS_DIR}/quendrix_${language}.ts)
endforeach()
# quendrix_texts_lupdate refreshes them from the sources.
qt_add_translations(quendrix_texts TS_FILES ${ts_files} SOURCES ${QUENDRIX_SHOWN_SOURCES}
  LUPDATE_OPTIONS -no-obsolete -locations none)

# The English plural forms: lrelease alone, and lupdate with -pluralonly
# (quendrix_plurals_lupdate), or every text would wait there untranslated.
set(plurals_ts ${QUENDRIX_TS_DIR}/quendrix_en.ts)
set(plurals_qm ${CMAKE_CURRENT_BINARY_DIR}/plurals/quendrix_en.qm)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/plurals)
add_custom_command(OUTPUT ${plurals_qm}
  COMMAND Qt6::lrelease ${plurals_ts} -qm ${plurals_qm}
  DEPENDS Qt6::lrelease ${plurals_ts} VERBATIM)
qt_add_resources(quendrix_texts quendrix_plurals PREFIX /i18n
  BASE ${CMAKE_CURRENT_BINARY_DIR}/plurals FILES ${plurals_qm})
add_custom_target(quendrix_plurals_lupdate
  COMMAND Qt6::lupdate -pluralonly -no-obsolete -locations none ${QUENDRIX_SHOWN_SOURCES}
          -ts ${plurals_ts}
  VERBATIM)
