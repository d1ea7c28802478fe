# SPDX-License-Identifier: MIT
# Build step: runs mkdb only when the database file is missing, so a file that already holds a
# user's data is never touched. Called with -DMKDB=<tool> -DOUTPUT=<file>.
if(EXISTS "${OUTPUT}")
  return()
endif()
execute_process(COMMAND "${MKDB}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mkdb failed for ${OUTPUT}")
endif()
