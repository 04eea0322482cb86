# Fails when a C++ file of src/, tests/, bench/ or tools/ is not laid out as .clang-format says,
# naming the files and the command that lays them out.
# Run: cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format> -P cmake/check_format.cmake
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format is missing (Debian: apt-get install clang-format); "
                      "the layout check needs it")
endif()
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
     "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp")
file(GLOB tools RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tools/*.cpp")
list(APPEND files ${tools})
list(SORT files)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result OUTPUT_QUIET
                ERROR_VARIABLE report)
# Each difference is reported as "FILE:LINE:COLUMN: error: code should be clang-formatted".
string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error" faults "${report}")
set(off "")
foreach(fault ${faults})
  string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${fault}")
  list(APPEND off "${file}")
endforeach()
list(REMOVE_DUPLICATES off)
if(NOT result EQUAL 0 AND NOT off)
  message(FATAL_ERROR "clang-format failed:\n${report}")
endif()
list(LENGTH files count)
if(off)
  list(JOIN off " " names)
  message(FATAL_ERROR "not laid out as .clang-format says: ${names}\n"
                      "lay them out with: clang-format -i ${names}")
endif()
message(STATUS "all ${count} C++ files follow .clang-format")
