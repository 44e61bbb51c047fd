# What `cmake --install` puts where, and the release packages built from it
# (kr_package.cmake). Included at the end of the top CMakeLists.txt, so that
# every program target is known here.

include(GNUInstallDirs)

# The Debian name of the project: documents go to share/doc/kr-tints.
set(KR_PACKAGE_NAME kr-tints)
set(KR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KR_PACKAGE_NAME})

# The programs this build makes, each with its manual page man/NAME.1 and
# man/LANGUAGE/NAME.1 for each further language: a new program is one more
# word here, and its pages are compressed, installed, packed and tested.
set(KR_PROGRAMS)
foreach(program kr_tints kr_view kr_col)
  if(TARGET ${program})
    list(APPEND KR_PROGRAMS ${program})
  endif()
endforeach()
set(KR_MAN_LANGUAGES en ja)

install(TARGETS ${KR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go out compressed the Debian way (gzip -9n: best compression,
# no name, no time stamp), so that the package and a plain install are alike.
find_program(KR_GZIP gzip REQUIRED)
# The Japanese pages are copied through ja_man_breaks.awk: no space where a
# line ends with 、 or 。 and the sentence goes on.
find_program(KR_AWK NAMES awk mawk gawk REQUIRED)
set(KR_MAN_BUILD_DIR ${CMAKE_BINARY_DIR}/man)
set(KR_MAN_PAGES)     # the compressed pages, built
set(KR_MAN_SOURCES)   # language:source pairs, for the tests
foreach(language ${KR_MAN_LANGUAGES})
  if(language STREQUAL "en")
    set(source_dir ${PROJECT_SOURCE_DIR}/man)
    set(out_dir ${KR_MAN_BUILD_DIR}/man1)
    set(install_dir ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(source_dir ${PROJECT_SOURCE_DIR}/man/${language})
    set(out_dir ${KR_MAN_BUILD_DIR}/${language}/man1)
    set(install_dir ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endif()
  foreach(program ${KR_PROGRAMS})
    set(source ${source_dir}/${program}.1)
    set(page ${out_dir}/${program}.1)
    if(language STREQUAL "ja")
      set(copy ${KR_AWK} -v out=${page} -f ${PROJECT_SOURCE_DIR}/cmake/ja_man_breaks.awk ${source})
    else()
      set(copy ${CMAKE_COMMAND} -E copy ${source} ${page})
    endif()
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${copy}
      COMMAND ${KR_GZIP} -9nf ${page}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ja_man_breaks.awk
      COMMENT "Compressing the manual page ${program}(1), ${language}"
      VERBATIM)
    list(APPEND KR_MAN_PAGES ${page}.gz)
    list(APPEND KR_MAN_SOURCES "${language}:${source}")
    install(FILES ${page}.gz DESTINATION ${install_dir})
  endforeach()
endforeach()

# Bash completion for each program, where bash-completion looks for it:
# share/bash-completion/completions under the prefix (what pkg-config's
# completionsdir of bash-completion names for /usr; ~/.local/share is the
# user's own). The file is named after the program it completes.
set(KR_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions CACHE STRING
    "Where the bash completion files go, relative to the prefix")
foreach(program ${KR_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/${program}
          DESTINATION ${KR_BASH_COMPLETION_DIR})
endforeach()

# The package's copyright and changelog: Debian wants both in every package,
# and they serve any other install as well. The changelog carries the
# project's version.
set(KR_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${KR_CHANGELOG} @ONLY)
add_custom_command(
  OUTPUT ${KR_CHANGELOG}.gz
  COMMAND ${KR_GZIP} -9nkf ${KR_CHANGELOG}
  DEPENDS ${KR_CHANGELOG}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(kr_documents ALL DEPENDS ${KR_MAN_PAGES} ${KR_CHANGELOG}.gz)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${KR_CHANGELOG}.gz
        DESTINATION ${KR_DOC_DIR})

# The example Kairo directory, as read-only data.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KR_DOC_DIR}/examples
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)

include(${CMAKE_CURRENT_LIST_DIR}/kr_package.cmake)

# What the package tests check against: written at generation time, so that
# it names each program's file and the programs known only now.
set(KR_MANIFEST ${CMAKE_BINARY_DIR}/kr_package_manifest.json)
set(manifest_programs)
foreach(program ${KR_PROGRAMS})
  list(APPEND manifest_programs "\"${program}\": \"$<TARGET_FILE:${program}>\"")
endforeach()
list(JOIN manifest_programs ", " manifest_programs)
set(manifest_man)
foreach(pair ${KR_MAN_SOURCES})
  string(REPLACE ":" "\", \"" pair "${pair}")
  list(APPEND manifest_man "[\"${pair}\"]")
endforeach()
list(JOIN manifest_man ", " manifest_man)
get_property(kr_dos_exe GLOBAL PROPERTY KR_DOS_EXE)
file(GENERATE OUTPUT ${KR_MANIFEST} CONTENT "{
  \"version\": \"${PROJECT_VERSION}\",
  \"source_dir\": \"${PROJECT_SOURCE_DIR}\",
  \"build_dir\": \"${CMAKE_BINARY_DIR}\",
  \"package\": \"${KR_PACKAGE_NAME}\",
  \"bindir\": \"${CMAKE_INSTALL_BINDIR}\",
  \"mandir\": \"${CMAKE_INSTALL_MANDIR}\",
  \"completiondir\": \"${KR_BASH_COMPLETION_DIR}\",
  \"docdir\": \"${KR_DOC_DIR}\",
  \"programs\": {${manifest_programs}},
  \"man_sources\": [${manifest_man}],
  \"cpack_config\": \"${CMAKE_BINARY_DIR}/CPackConfig.cmake\",
  \"deb_file\": \"${KR_DEB_FILE}\",
  \"dos_exe\": \"${kr_dos_exe}\",
  \"dos_archive_dir\": \"${KR_DOS_ARCHIVE_DIR}\"
}
")
