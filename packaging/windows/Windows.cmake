# The zip for Windows: one folder with the two programs, Qt's Swedish texts
# beside them (the program looks there first), a short guide in Swedish and
# the licence; and an installer of the same files. `cpack` in a build folder
# for Windows makes both.

# Qt's own translations are not part of a qtbase build; the build machine's
# Debian package (the same Qt version) has them.
set(TORVIX_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Where qt_sv.qm is found")
if(NOT EXISTS ${TORVIX_QT_TRANSLATIONS_DIR}/qt_sv.qm)
  message(FATAL_ERROR "qt_sv.qm is missing in ${TORVIX_QT_TRANSLATIONS_DIR} (Debian: qt6-translations-l10n)")
endif()

# The name Windows users know it by; installed as a target, so that it is stripped.
set_target_properties(torvix PROPERTIES OUTPUT_NAME Torvix)
# Icon, version information and manifest (Resources.rc).
target_sources(torvix PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Torvix.rc)
target_sources(torvix-cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/torvix-cli.rc)
foreach(program torvix torvix-cli)
  target_include_directories(${program} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${CMAKE_CURRENT_LIST_DIR}>)
endforeach()
# windres tells the build nothing of the files it reads.
get_target_property(TORVIX_VERSION_DIR torvix_version INTERFACE_INCLUDE_DIRECTORIES)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Torvix.rc ${CMAKE_CURRENT_LIST_DIR}/torvix-cli.rc
  TARGET_DIRECTORY torvix torvix-cli PROPERTIES OBJECT_DEPENDS
  "${CMAKE_CURRENT_LIST_DIR}/Resources.rc;${CMAKE_CURRENT_LIST_DIR}/Torvix.manifest;${CMAKE_CURRENT_LIST_DIR}/torvix.ico;${TORVIX_VERSION_DIR}/TorvixVersion.h")
install(TARGETS torvix torvix-cli RUNTIME DESTINATION .)
install(FILES ${TORVIX_QT_TRANSLATIONS_DIR}/qt_sv.qm DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/LÄSMIG.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
# The handbook beside the program, where Hjälp → Handbok (F1) looks first.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/handbok/ DESTINATION Handbok)
install(FILES ${PROJECT_SOURCE_DIR}/docs/exempel.Txt DESTINATION Handbok)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Torvix)
set(CPACK_PACKAGE_VENDOR Torvix)
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.torvix.example/)
set(CPACK_PACKAGE_FILE_NAME Torvix-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The installer: CPack's NSIS generator with the script of this folder
# (NSIS.template.in), which installs per user, in Swedish.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# A warning of makensis fails the installer, as the compiler's fail the build.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -WX)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_TORVIX_ICON ${CMAKE_CURRENT_LIST_DIR}/torvix.ico)
# Copies the uninstaller out of the run of makensis that makes it.
set(CPACK_TORVIX_CMAKE ${CMAKE_COMMAND})
list(JOIN TORVIX_VERSION_QUAD "." CPACK_TORVIX_VERSION_NUMBERS)
set(CPACK_TORVIX_COPYRIGHT "${TORVIX_COPYRIGHT}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackGenerators.cmake)
include(CPack)
