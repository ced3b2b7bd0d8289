# Project-wide compile settings and the one function every test program uses.

add_library(pedidos_warnings INTERFACE)
target_compile_options(pedidos_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wnon-virtual-dtor -Wno-missing-field-initializers)

# pedidos_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [ENV VAR=value...] [GUI])
function(pedidos_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main pedidos_warnings)
  target_compile_definitions(${T_NAME} PRIVATE
    PEDIDOS_FIXTURES_DIR="${PEDIDOS_FIXTURES_DIR}"
    PEDIDOS_CONVERSIONS_DIR="${PEDIDOS_CONVERSIONS_DIR}"
    PEDIDOS_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "LC_ALL=C.UTF-8" ${T_ENV})
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
