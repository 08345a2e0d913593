# A crash-report address (DSN) as the reporter reads it: https://KEY@HOST[:PORT]/PROJECT, the
# public key 32 lower-case hexadecimal digits, the project a number. An empty address is a build
# that never reports crashes (Help > Privacy shows the switch unavailable).

# ruru_crash_dsn_problem(TEXT OUT) sets OUT to the empty string when TEXT is empty or such an
# address, else to the reason. Surrounding white space is ignored, as the reporter ignores it.
function(ruru_crash_dsn_problem text out)
    string(STRIP "${text}" dsn)
    set(${out} "" PARENT_SCOPE)
    if(dsn STREQUAL "")
        return()
    endif()
    if(NOT dsn MATCHES "^https://")
        set(${out} "it is not an https address" PARENT_SCOPE)
    elseif(NOT dsn MATCHES "^https://[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]@")
        set(${out} "its user part is not a public key of 32 lower-case hexadecimal digits" PARENT_SCOPE)
    elseif(NOT dsn MATCHES "^https://[0-9a-f]+@[A-Za-z0-9.-]+(:[0-9]+)?/")
        set(${out} "it names no host (letters, digits, dots and hyphens, an optional port)" PARENT_SCOPE)
    elseif(NOT dsn MATCHES "^https://[0-9a-f]+@[A-Za-z0-9.-]+(:[0-9]+)?/[0-9]+$")
        set(${out} "its path is not a numeric project id" PARENT_SCOPE)
    endif()
endfunction()

# ruru_require_crash_dsn(NAME): stops the configuration when the cache variable NAME holds an
# address the reporter could not use.
function(ruru_require_crash_dsn name)
    ruru_crash_dsn_problem("${${name}}" problem)
    if(NOT problem STREQUAL "")
        message(FATAL_ERROR "${name} \"${${name}}\" is no crash-report address: ${problem} (https://KEY@HOST/PROJECT)")
    endif()
endfunction()
