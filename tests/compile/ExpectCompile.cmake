# Compiles one source for its diagnostics only and checks the outcome; run by the compile tests
# of tests/compile/CMakeLists.txt as `cmake -D... -P ExpectCompile.cmake`.
#   COMPILER, SOURCE     the compiler and the source
#   PROJECT_DIR          the source tree (the include root)
#   DEFINES              ;-separated definitions for the source (may be empty)
#   EDIT_FROM, EDIT_TO   when set: the source is compiled against a copy of the metamodel's table
#                        with this one text replaced, written under WORK_DIR
#   EXPECT_ERROR         a regular expression the diagnostics must match; the compilation must
#                        then fail. Empty: it must succeed.
set(includes -I${PROJECT_DIR})
if(DEFINED EDIT_FROM)
  set(table_path ${PROJECT_DIR}/metamodel/ViewMetamodel.def)
  file(READ ${table_path} table)
  string(FIND "${table}" "${EDIT_FROM}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the table has no text '${EDIT_FROM}' to replace")
  endif()
  string(REPLACE "${EDIT_FROM}" "${EDIT_TO}" table "${table}")
  file(WRITE ${WORK_DIR}/metamodel/ViewMetamodel.def "${table}")
  set(includes -I${WORK_DIR} ${includes})
endif()
set(definitions)
foreach(definition IN LISTS DEFINES)
  list(APPEND definitions -D${definition})
endforeach()

execute_process(
  COMMAND ${COMPILER} -std=c++20 -Wall -Wextra -fsyntax-only ${includes} ${definitions} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(EXPECT_ERROR STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "expected ${SOURCE} to compile, it failed:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "expected ${SOURCE} to fail with '${EXPECT_ERROR}', it compiled")
elseif(NOT output MATCHES "${EXPECT_ERROR}")
  message(FATAL_ERROR "expected ${SOURCE} to fail with '${EXPECT_ERROR}', it failed otherwise:\n${output}")
endif()
