# The sources of the core and the settings and flags every build of them
# uses (the POSIX programs, KR_TINTS.EXE and the fuzz targets). Paths are
# relative to the project root.

get_filename_component(KR_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

set(KR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# Warnings stop the project's own builds (the presets test and sanitize,
# CI), not a packager's build with another compiler or other flags.
option(KR_WERROR "Treat compiler warnings as errors" OFF)
if(KR_WERROR)
  list(APPEND KR_WARNINGS -Werror)
endif()

# The core and the shared text layer: freestanding C++, the same files that
# the DOS build links. They may call nothing but the platform interface.
set(KR_CORE_SOURCES
  cli/entry.cpp
  cli/options.cpp
  common/console_texts.cpp
  common/error_exit.cpp
  common/output.cpp
  common/program_state.cpp
  common/text.cpp
  colordata/collection.cpp
  colordata/color_file.cpp
  colordata/directory_lookup.cpp
  modes/divine_will.cpp
  modes/filing.cpp
  modes/mixed.cpp
  modes/random_draw.cpp
  modes/random_select.cpp
  modes/xcolor_file.cpp
)
set(KR_SHARED_PLATFORM_SOURCES platform/files.cpp)
set(KR_FREESTANDING_FLAGS -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics)
# The POSIX backend and kr_tints' start-up: hosted C++ that uses nothing of
# the C++ runtime (the C library only).
set(KR_NO_CXX_RUNTIME_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)

# Console texts are written in UTF-8 and compiled to Shift-JIS bytes: a
# tool of the build rewrites their literals as escapes of those bytes, which
# any compiler takes (kr_shift_jis_source below).
set(KR_SHIFT_JIS_SOURCES common/console_texts.cpp)
if(NOT TARGET kr_shift_jis_literals)
  add_executable(kr_shift_jis_literals ${CMAKE_CURRENT_LIST_DIR}/shift_jis_literals.cpp)
  target_compile_options(kr_shift_jis_literals PRIVATE ${KR_WARNINGS})
endif()

# `source` (relative to the project root) as the compiler is to read it: the
# project's file, or for one of KR_SHIFT_JIS_SOURCES the Shift-JIS copy made
# in the calling directory's build directory. The path goes to `out_var`.
function(kr_shift_jis_source out_var source)
  if(NOT source IN_LIST KR_SHIFT_JIS_SOURCES)
    set(${out_var} ${KR_ROOT}/${source} PARENT_SCOPE)
    return()
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/shift_jis/${source})
  get_filename_component(generated_dir ${generated} DIRECTORY)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
    COMMAND kr_shift_jis_literals ${KR_ROOT}/${source} ${generated}
    DEPENDS kr_shift_jis_literals ${KR_ROOT}/${source}
    COMMENT "Writing the texts of ${source} in Shift-JIS"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()

# The sources given (relative to the project root) as the compiler is to
# read them, each as kr_shift_jis_source gives it, in a list in `out_var`.
function(kr_shift_jis_sources out_var)
  set(paths)
  foreach(source ${ARGN})
    kr_shift_jis_source(path ${source})
    list(APPEND paths ${path})
  endforeach()
  set(${out_var} ${paths} PARENT_SCOPE)
endfunction()

# Hardened host programs, as Debian builds them: position-independent,
# stack protector, fortified C library calls where the compiler optimises,
# read-only relocations bound at start. A packager's own _FORTIFY_SOURCE
# wins. The DOS build has flags of its own.
option(KR_HARDENING "Build the host programs with hardening flags" ON)
if(KR_HARDENING)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong)
  # Probes for large stack frames, where the compiler has them.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fstack-clash-protection KR_HAS_STACK_CLASH_PROTECTION)
  if(KR_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Builds of one commit in different directories make the same bytes: the
# source and build directories are left out of debug information and of
# anything the compiler writes from a path. The build directory comes last:
# it may lie inside the source directory, and the last match wins.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# A hosted program: the library <name>_parts of its sources over the shared
# hosted code, and the executable <name> from main.cpp beside kr_tints in the
# build tree. Called from the program's own folder.
function(kr_hosted_program name)
  add_library(${name}_parts STATIC ${ARGN})
  target_include_directories(${name}_parts PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name}_parts PRIVATE ${KR_WARNINGS})
  target_link_libraries(${name}_parts PUBLIC kr_hosted)

  add_executable(${name} main.cpp)
  target_compile_options(${name} PRIVATE ${KR_WARNINGS})
  target_compile_definitions(${name} PRIVATE KR_VERSION="${PROJECT_VERSION}")
  # A short-lived command: linking the C++ runtime in saves its loading at every start.
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  target_link_libraries(${name} PRIVATE ${name}_parts)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
