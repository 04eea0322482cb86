# Fails when a network's file of src/ads/networks/ registers sources that the build never asks
# for: its Register<Network>Sources is called only through the RUNWAY_AD_NETWORKS list of
# src/ads/AdNetworks.cpp, so a file left out of the list would compile and never be used.
# Run: cmake -DSOURCE_DIR=<repository> -P cmake/check_ad_networks.cmake
cmake_minimum_required(VERSION 3.25)
# The list's lines end in the macro's backslashes, which CMake would read as escapes.
file(READ "${SOURCE_DIR}/src/ads/AdNetworks.cpp" list_text)
string(REPLACE "\\" "" list_text "${list_text}")
string(REGEX MATCHALL "\n[ \t]*NETWORK\\([A-Za-z0-9_]+\\)" listed "${list_text}")
set(networks "")
foreach(line ${listed})
  string(REGEX REPLACE "^[^(]*\\(([A-Za-z0-9_]+)\\)$" "\\1" network "${line}")
  list(APPEND networks "${network}")
endforeach()
file(GLOB files "${SOURCE_DIR}/src/ads/networks/*.cpp")
set(faults "")
foreach(file ${files})
  file(STRINGS "${file}" defined REGEX "^void Register[A-Za-z0-9_]+Sources\\(")
  foreach(line ${defined})
    string(REGEX REPLACE "^void Register([A-Za-z0-9_]+)Sources\\(.*$" "\\1" network "${line}")
    if(NOT network IN_LIST networks)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      list(APPEND faults "${name} defines Register${network}Sources, which the RUNWAY_AD_NETWORKS list of src/ads/AdNetworks.cpp does not name: add the line NETWORK(${network}) above /* end of the list */")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "ad networks the build never registers (docs/CONVENTIONS.md, Adding an ad "
                      "source):\n  ${text}")
endif()
list(JOIN networks ", " names)
message(STATUS "every network file is in the list: ${names}")
