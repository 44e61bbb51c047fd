# The sources of the core and the settings and flags every build of them
# uses (the POSIX programs, KR_TINTS.EXE and the fuzz targets). Paths are
# relative to the project root.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

set(KR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)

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
# Console texts are written in UTF-8 and compiled to Shift-JIS bytes.
set(KR_TEXT_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=CP932)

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
