# Project-wide compile settings, the install layout, and the functions every folder uses.

include(GNUInstallDirs)
include(GoogleTest)

add_library(pedidos_warnings INTERFACE)
target_compile_options(pedidos_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(PEDIDOS_WARNINGS_AS_ERRORS)
  target_compile_options(pedidos_warnings INTERFACE -Werror)
endif()
# GCC 12's optimiser reports a string literal joined to a temporary std::string as an
# overlapping copy of 2^63 bytes (-Wrestrict, a known fault of that release, fixed in 13): off
# for those versions only, so an optimised build does not stop on ordinary string code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pedidos_warnings INTERFACE -Wno-restrict)
endif()

# The libraries are shared, and GCC would otherwise let another library replace any function
# one of them calls in itself: every such call through the PLT, none inlined. Nothing here
# replaces a library's function (clang assumes this already).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-semantic-interposition)
endif()

# The installed layout. Programs go to bin/; the shared libraries, the bundled component and its
# registration file to one private folder, lib/<multiarch>/pedidos/, whatever the prefix, so an
# installation into a temporary prefix is laid out as the Debian package is.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(PEDIDOS_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/pedidos")
else()
  set(PEDIDOS_INSTALL_LIBDIR "lib/pedidos")
endif()
# The private folder as seen from bin/: RUNPATH and the runtime's system-wide registration
# folder both start at the executable, so the installation may be moved as a whole.
file(RELATIVE_PATH PEDIDOS_BIN_TO_LIBDIR "/prefix/${CMAKE_INSTALL_BINDIR}"
  "/prefix/${PEDIDOS_INSTALL_LIBDIR}")

# pedidos_install_program(target...): a program in bin/ that finds the private libraries.
function(pedidos_install_program)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${PEDIDOS_BIN_TO_LIBDIR}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# pedidos_install_library(target...): a shared library or component in the private folder,
# finding its siblings there.
function(pedidos_install_library)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${PEDIDOS_INSTALL_LIBDIR} NAMELINK_SKIP)
  endforeach()
endfunction()

# pedidos_check_listed(target...): every source file in the target's folder is listed in one of
# them, so a file added to the folder but not to its list is reported, not silently left out.
function(pedidos_check_listed)
  set(listed)
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      list(APPEND listed ${path})
    endforeach()
  endforeach()
  # Folders with a build file of their own are checked there.
  file(GLOB_RECURSE present ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(path ${present})
    get_filename_component(dir ${path} DIRECTORY)
    if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR AND EXISTS ${dir}/CMakeLists.txt)
      continue()
    endif()
    if(NOT path IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${path})
      message(FATAL_ERROR "${shown} is in no target's source list: add it to "
        "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt, or remove the file.")
    endif()
  endforeach()
endfunction()

# pedidos_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [ENV VAR=value...] [GUI])
function(pedidos_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main pedidos_warnings)
  target_compile_definitions(${T_NAME} PRIVATE
    PEDIDOS_FIXTURES_DIR="${PEDIDOS_FIXTURES_DIR}"
    PEDIDOS_CONVERSIONS_DIR="${PEDIDOS_CONVERSIONS_DIR}"
    PEDIDOS_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(env "LC_ALL=C.UTF-8" ${T_ENV})
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # One CTest test per test case, so a failure names its case. The cases are listed when the
  # tests run, not at build time, so a build never runs a test program. The program runs, for
  # the listing as for each case, under env with the test environment (a GUI test program
  # needs its offscreen platform even to list its cases).
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600)
endfunction()

# A program run from the build folder keeps its files beside itself (app/ApplicationFolder); this
# file tells it that it runs there. An installation has none, so an installed program keeps its
# files in its user's data folder whoever runs it.
file(WRITE "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/pedidos-build-tree"
  "This folder is a build of Pedidos: its programs keep their files here.\n")

include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
