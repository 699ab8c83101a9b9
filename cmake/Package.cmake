# The installable client of this build's partner channel: the `velmora` program with its menu entry,
# icons, AppStream metainfo and documents, made into a Debian package by CPack (scripts/package).
# Every installed name carries the channel, so two partners' clients install side by side.
#
#   /usr/lib/<package>/<package>        the program, with its icon velmora.png beside it for the
#                                       desktop shortcut it writes
#   /usr/lib/<package>/webkit-extensions/  the engine's page-process extension
#   /usr/games/<package>                link to the program
#   /usr/share/man/man6/<package>.6.gz
#   /usr/share/applications/<id>.desktop, /usr/share/metainfo/<id>.metainfo.xml
#   /usr/share/icons/hicolor/<n>x<n>/apps/<package>.png
#   /usr/share/doc/<package>/copyright, changelog.gz

set(VELMORA_PACKAGE_MAINTAINER "Velmora client developers <client@velmora.example>"
    CACHE STRING "Maintainer field of the client's Debian package")

set(velmora_pkg "velmora-ch${VELMORA_CHANNEL}")
# The desktop's and AppStream's name of the application.
set(velmora_app_id "io.velmora.client.ch${VELMORA_CHANNEL}")
string(REPLACE "-" "_" velmora_app_id "${velmora_app_id}")
set(velmora_pkg_stage "${CMAKE_BINARY_DIR}/package-files")

# The release date of the metainfo and the changelog: the last commit's, so that two builds of one
# revision write the same package.
execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
                OUTPUT_VARIABLE velmora_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_result ERROR_QUIET)
if(NOT git_result EQUAL 0 OR velmora_release_epoch STREQUAL "")
  string(TIMESTAMP velmora_release_epoch "%s" UTC)
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${velmora_release_epoch}")
string(TIMESTAMP velmora_release_date "%Y-%m-%d" UTC)
string(TIMESTAMP velmora_release_year "%Y" UTC)
string(TIMESTAMP velmora_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

configure_file(${CMAKE_SOURCE_DIR}/packaging/velmora.desktop.in
               ${velmora_pkg_stage}/${velmora_app_id}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/velmora.metainfo.xml.in
               ${velmora_pkg_stage}/${velmora_app_id}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${velmora_pkg_stage}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${velmora_pkg_stage}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/velmora.6.in ${velmora_pkg_stage}/${velmora_pkg}.6 @ONLY)
# Debian wants these compressed, reproducibly (no name, no time stamp).
foreach(doc changelog ${velmora_pkg}.6)
  file(REMOVE ${velmora_pkg_stage}/${doc}.gz)
  execute_process(COMMAND gzip -9n -k ${velmora_pkg_stage}/${doc} RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${velmora_pkg_stage}/${doc}")
  endif()
endforeach()
file(CREATE_LINK ../lib/${velmora_pkg}/${velmora_pkg} ${velmora_pkg_stage}/${velmora_pkg} SYMBOLIC)

# The program carries the package's name wherever it is started from: the engine profile (cookies,
# cache) and the window class follow the name it is started by.
install(PROGRAMS $<TARGET_FILE:velmora> DESTINATION lib/${velmora_pkg} RENAME ${velmora_pkg})
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/${velmora_pkg}/${velmora_pkg}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
# The engine looks for its page processes' extension beside the program (webkit-extensions/).
install(TARGETS velmora_webkit_extension LIBRARY DESTINATION lib/${velmora_pkg}/webkit-extensions)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/app/icon.png DESTINATION lib/${velmora_pkg}
        RENAME velmora.png)
install(FILES ${velmora_pkg_stage}/${velmora_pkg} DESTINATION games)
install(FILES ${velmora_pkg_stage}/${velmora_pkg}.6.gz DESTINATION share/man/man6)
install(FILES ${velmora_pkg_stage}/${velmora_app_id}.desktop DESTINATION share/applications)
install(FILES ${velmora_pkg_stage}/${velmora_app_id}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  if(size EQUAL 256)
    set(icon ${CMAKE_SOURCE_DIR}/resources/pictures/app/icon.png)
  else()
    set(icon ${CMAKE_SOURCE_DIR}/resources/pictures/app/icon_${size}.png)
  endif()
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${velmora_pkg}.png)
endforeach()
install(FILES ${velmora_pkg_stage}/copyright ${velmora_pkg_stage}/changelog.gz DESTINATION share/doc/${velmora_pkg})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${velmora_pkg})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface's captions are Chinese; any of these faces shows them. The
# forms were designed in a face whose metrics Wine's Tahoma has, and the
# system's own buttons (the exit question's 是/否) come from Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, fonts-wine, qt6-translations-l10n")
# Chinese typing: Qt 6 programs reach fcitx5 only through its Qt 6 front end
# (the IBus one is part of Qt itself). The page takes its typing through
# GTK 3, whose front end fcitx5 has in a package of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6, fcitx5-frontend-gtk3")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora game client for partner channel ${VELMORA_CHANNEL}")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop program for playing the browser game Velmora: it shows the
partner's login page in a window of its own and opens the game in a
borderless game window with hot keys, a tray icon and a cache cleaner.")
include(CPack)
