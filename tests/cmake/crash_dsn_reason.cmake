# Prints the configure check's reason for refusing TEXT as a crash-report address, nothing when
# it is accepted: cmake -DSOURCE_DIR=<tree> -DTEXT=<address> -P crash_dsn_reason.cmake
include(${SOURCE_DIR}/cmake/CrashReportDsn.cmake)
ruru_crash_dsn_problem("${TEXT}" problem)
if(NOT problem STREQUAL "")
    message(STATUS "refused: ${problem}")
endif()
