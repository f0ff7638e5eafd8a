# Adds every child folder of the current source folder that has a CMakeLists.txt,
# so a new module needs no edit of its parent.
function(kalvex_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kalvex_library(<target> [LIBS <public deps>...] [PRIVATE_LIBS <deps>...])
# A static library of every .cpp in the current folder; includes are rooted at
# the project folder ("base/hex.hpp").
function(kalvex_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# kalvex_test(<target> LIBS <deps>... [LABELS unit|integration|gui] [SOURCES ...]
#             [EXECUTOR <program>...])
# A GoogleTest executable (every *_test.cpp of the folder unless SOURCES is
# given) whose tests CTest discovers one by one; EXECUTOR runs it (for example
# inside tests/support/gui-session).
function(kalvex_test target)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;SOURCES;ENVIRONMENT;EXECUTOR" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      KALVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KALVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_EXECUTOR)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_EXECUTOR}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# kalvex_tool(<target> SOURCES ... LIBS ...): a test-only program, built into
# the build's bin folder so tests and people can run it, never installed.
function(kalvex_tool target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# kalvex_embed_file(<target> <file> <symbol> [GENERATED]): compiles the bytes
# of <file> into <target> as kalvex::embedded::<symbol> (unsigned char[]) and
# <symbol>_size, regenerated whenever the file changes. GENERATED: <file> is
# the output of a custom command of the same folder, made during the build.
function(kalvex_embed_file target file symbol)
  cmake_parse_arguments(ARG "GENERATED" "" "" ${ARGN})
  if(NOT ARG_GENERATED AND NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: it is compiled into ${target} (see scripts/packages.txt)")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  find_program(KALVEX_PYTHON3 python3 HINTS /usr/bin REQUIRED)
  add_custom_command(
      OUTPUT ${output}
      COMMAND ${KALVEX_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/embed-file.py ${file} ${output}
              ${symbol}
      DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed-file.py
      COMMENT "Embedding ${file}"
      VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# kalvex_web_assets(<target> <dir> <function> [BUILT_BY <stamp>]): compiles every
# file under <dir> into <target> as the table kalvex::web_assets::<function>()
# (Brotli streams, script hashes). Packed again whenever a file there is
# added, changed or removed (the file list is a dependency of its own), or,
# for a folder that the build itself writes, whenever <stamp> is renewed.
function(kalvex_web_assets target dir function)
  cmake_parse_arguments(ARG "" "BUILT_BY" "" ${ARGN})
  if(ARG_BUILT_BY)
    set(inputs ${ARG_BUILT_BY})
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${function}_files.txt)
    string(JOIN "\n" file_lines ${files})
    file(CONFIGURE OUTPUT ${listing} CONTENT "${file_lines}\n")
    set(inputs ${files} ${listing})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  find_program(KALVEX_PYTHON3 python3 HINTS /usr/bin REQUIRED)
  add_custom_command(
      OUTPUT ${output}
      COMMAND ${KALVEX_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/pack-web-assets.py ${dir} ${output}
              ${function}
      DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/pack-web-assets.py
      COMMENT "Packing the web assets of ${dir}"
      VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# kalvex_web_page(<stamp variable>): builds the page into web/dist with
# scripts/web-build whenever one of its sources, its build settings or its
# locked packages changed, and names the stamp file that says it is done.
function(kalvex_web_page stamp_variable)
  set(web ${PROJECT_SOURCE_DIR}/web)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${web}/src/*)
  set(stamp ${CMAKE_BINARY_DIR}/web-page.stamp)
  add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-build
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${sources} ${web}/index.html ${web}/splash.html ${web}/vite.config.ts
              ${web}/tsconfig.json ${web}/package.json ${web}/package-lock.json
              ${PROJECT_SOURCE_DIR}/scripts/web-build
      BYPRODUCTS ${web}/dist/index.html ${web}/dist/splash.html
      COMMENT "Building the page (scripts/web-build)"
      VERBATIM)
  set(${stamp_variable} ${stamp} PARENT_SCOPE)
endfunction()
