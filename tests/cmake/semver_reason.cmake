# Prints the configure check's reason for refusing TEXT, nothing when it is accepted:
# cmake -DSOURCE_DIR=<tree> -DTEXT=<version> -P semver_reason.cmake
include(${SOURCE_DIR}/cmake/SemVer.cmake)
ruru_semver_problem("${TEXT}" problem)
if(NOT problem STREQUAL "")
    message(STATUS "refused: ${problem}")
endif()
