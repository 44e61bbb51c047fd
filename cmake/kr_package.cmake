# The release packages: the Debian package of the POSIX programs (CPack,
# target kr_deb) and the DOS archive KR_TINTS.LZH with KR_TINTS.ZIP beside it
# (target kr_dos_archive). Included from kr_install.cmake, whose install rules
# are what the Debian package holds.

# ---- The time stamp of every file in the packages ---------------------------
# SOURCE_DATE_EPOCH from the environment; else the time of the last commit;
# else, outside a git work tree, the date of the changelog's entry. Two
# builds of one commit thus make the same bytes, wherever they are made.

set(KR_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT KR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(KR_SOURCE_DATE_EPOCH "")
  find_program(KR_GIT git)
  if(KR_GIT)
    execute_process(COMMAND ${KR_GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    execute_process(COMMAND ${KR_GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                            --absolute-git-dir
                    OUTPUT_VARIABLE git_paths OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" git_paths "${git_paths};;")
    list(GET git_paths 0 git_top)
    list(GET git_paths 1 git_dir)
    # Only this project's own work tree: a copy of the sources kept inside
    # some other repository does not take that one's commits.
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_real)
    if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$" AND git_top STREQUAL source_real)
      set(KR_SOURCE_DATE_EPOCH ${commit_time})
      # A new commit is a new time stamp: configure again when HEAD moves.
      if(EXISTS ${git_dir}/logs/HEAD)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
      endif()
    endif()
  endif()
endif()
if(NOT KR_SOURCE_DATE_EPOCH)
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in trailer REGEX "^ -- ")
  list(GET trailer 0 trailer)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE KR_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE date_status)
  if(NOT date_status EQUAL 0 OR NOT KR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time stamp for the packages: set SOURCE_DATE_EPOCH")
  endif()
endif()
# The packages are made again when the time stamp changes.
set(KR_SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/packaging/source_date_epoch)
file(CONFIGURE OUTPUT ${KR_SOURCE_DATE_FILE} CONTENT "${KR_SOURCE_DATE_EPOCH}\n")

# ---- Debian package ---------------------------------------------------------

find_program(KR_DPKG dpkg)
set(KR_DEB_ARCH "")
if(KR_DPKG)
  execute_process(COMMAND ${KR_DPKG} --print-architecture
                  OUTPUT_VARIABLE KR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(KR_DEB_FILE ${CMAKE_BINARY_DIR}/${KR_PACKAGE_NAME}_${PROJECT_VERSION}_${KR_DEB_ARCH}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KR_TINTS developers")
set(CPACK_PACKAGE_CONTACT "KR_TINTS developers <kr-tints@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "new color set for the menu program Kairo at every start")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"kr_tints rewrites the color file KR_COLOR.DAT of the text-mode menu program
Kairo each time it runs: with a random record of a random collection file,
with a freshly drawn color set, or with one of the two chosen at random. It
also files the drawn sets it is given into collection files of its own. It is
the POSIX build of the MS-DOS program KR_TINTS.EXE and treats the file system
as DOS would (case-blind 8.3 names, CR LF text, read-only files).
.
kr_view shows color files and collection files: swatches on a terminal, a
self-contained HTML gallery, or JSON for scripts.
.
kr_col checks collection files for records that kr_tints never draws or
reads shifted, mends them, and applies a chosen record as the color set.")
set(CPACK_DEBIAN_PACKAGE_NAME ${KR_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# CPack packages what the build made: it does not run the whole build first
# (the install step never builds either). kr_deb depends on what it packs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/install_lintian_overrides.cmake)
include(CPack)

# The overrides lintian reads from the package, each with its reason: put
# into the package alone by a script CPack runs as it stages the files (a
# plain `cmake --install` does not run it).
set(KR_LINTIAN_SCRIPT ${CMAKE_BINARY_DIR}/packaging/install_lintian_overrides.cmake)
file(WRITE ${KR_LINTIAN_SCRIPT}
"file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\"
     DESTINATION \"${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides\"
     RENAME ${KR_PACKAGE_NAME} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")


# CPack dates every member and file of the package by SOURCE_DATE_EPOCH.
add_custom_target(kr_deb
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KR_SOURCE_DATE_EPOCH}
          ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building ${KR_PACKAGE_NAME}_${PROJECT_VERSION}_${KR_DEB_ARCH}.deb"
  VERBATIM)
add_dependencies(kr_deb kr_documents ${KR_PROGRAMS})

# ---- DOS archive ------------------------------------------------------------
# KR_TINTS.EXE and its document KR_TINTS.DOC (Shift-JIS, CR LF, at most 80
# columns, a Ctrl-Z at the end), in an LZH archive made by jlha and a ZIP
# archive of the same two files.

get_property(KR_DOS_EXE_PATH GLOBAL PROPERTY KR_DOS_EXE)
set(KR_DOS_ARCHIVE_DIR "")
if(KR_DOS_EXE_PATH)
  set(KR_DOS_ARCHIVE_DIR ${CMAKE_BINARY_DIR}/dos-release)
  set(stage ${KR_DOS_ARCHIVE_DIR}/files)
  set(doc_source ${CMAKE_BINARY_DIR}/packaging/KR_TINTS.DOC.txt)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/dos/KR_TINTS.DOC.txt ${doc_source} @ONLY)
  find_program(KR_PYTHON python3)
  find_program(KR_JLHA jlha)
  find_program(KR_ZIP zip)
  if(KR_PYTHON AND KR_JLHA AND KR_ZIP)
    add_custom_command(
      OUTPUT ${stage}/KR_TINTS.DOC
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      COMMAND ${KR_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/dos/make_doc.py ${doc_source}
              ${stage}/KR_TINTS.DOC
      DEPENDS ${doc_source} ${PROJECT_SOURCE_DIR}/packaging/dos/make_doc.py
      COMMENT "Converting KR_TINTS.DOC to Shift-JIS"
      VERBATIM)
    set(lzh ${KR_DOS_ARCHIVE_DIR}/KR_TINTS.LZH)
    set(zip ${KR_DOS_ARCHIVE_DIR}/KR_TINTS.ZIP)
    # Header level 1 and method -lh5-: what LHA for DOS reads and writes.
    # zip -k stores DOS names and attributes, -X no Unix extras. Both store
    # each file's time as DOS does, in local time: the files are dated by
    # the time stamp above, read in UTC.
    add_custom_command(
      OUTPUT ${lzh} ${zip}
      COMMAND ${CMAKE_COMMAND} -E copy ${KR_DOS_EXE_PATH} ${stage}/KR_TINTS.EXE
      COMMAND ${CMAKE_COMMAND} -E rm -f ${lzh} ${zip}
      COMMAND touch -d @${KR_SOURCE_DATE_EPOCH} KR_TINTS.EXE KR_TINTS.DOC
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${KR_JLHA} c1o5q ${lzh} KR_TINTS.EXE KR_TINTS.DOC
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${KR_ZIP} -q -9 -k -X ${zip} KR_TINTS.EXE KR_TINTS.DOC
      WORKING_DIRECTORY ${stage}
      DEPENDS ${KR_DOS_EXE_PATH} ${stage}/KR_TINTS.DOC ${KR_SOURCE_DATE_FILE}
      COMMENT "Packing KR_TINTS.LZH and KR_TINTS.ZIP"
      VERBATIM)
    add_custom_target(kr_dos_archive ALL DEPENDS ${lzh} ${zip})
    add_dependencies(kr_dos_archive kr_tints_dos)
  else()
    add_custom_target(kr_dos_archive
      COMMAND ${CMAKE_COMMAND} -E echo
              "KR_TINTS.LZH needs python3, jlha and zip (scripts/install-deps.sh test)"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
  endif()
endif()
