# The zip for Windows: one folder with the two programs, Qt's Swedish texts
# beside them (the program looks there first), a short guide in Swedish and
# the licence. `cpack` in a build folder for Windows makes it.

# Qt's own translations are not part of a qtbase build; the build machine's
# Debian package (the same Qt version) has them.
set(TORVIX_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Where qt_sv.qm is found")
if(NOT EXISTS ${TORVIX_QT_TRANSLATIONS_DIR}/qt_sv.qm)
  message(FATAL_ERROR "qt_sv.qm is missing in ${TORVIX_QT_TRANSLATIONS_DIR} (Debian: qt6-translations-l10n)")
endif()

# The name Windows users know it by; installed as a target, so that it is stripped.
set_target_properties(torvix PROPERTIES OUTPUT_NAME Torvix)
install(TARGETS torvix torvix-cli RUNTIME DESTINATION .)
install(FILES ${TORVIX_QT_TRANSLATIONS_DIR}/qt_sv.qm DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/LÄSMIG.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Torvix)
set(CPACK_PACKAGE_VENDOR Torvix)
set(CPACK_PACKAGE_FILE_NAME Torvix-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
