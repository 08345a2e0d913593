# How the build is made quicker; included once by the top level, before the first target.

# Linking is a large share of a clean build (every test is a program of its own, each with the
# sanitizers' runtime): mold, where it is installed, links them several times faster than the
# default linker. Without it, or with RURU_MOLD=OFF, the compiler's default linker is used.
option(RURU_MOLD "Link with mold when the compiler can use it" ON)
if(RURU_MOLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=mold" RURU_LINKER_MOLD)
    if(RURU_LINKER_MOLD)
        add_link_options(-fuse-ld=mold)
    else()
        message(STATUS "mold not usable: linking with the default linker")
    endif()
endif()

# Unity builds: a library compiles its sources in batches, one translation unit per batch, so the
# Qt headers are parsed once per batch and not once per file. Only the QML module takes part: its
# sources are the byte code of its documents, generated with names of their own, each compiled
# alone in seconds that go almost all to Qt's headers. The layers stay out: in a batch the
# file-local names (anonymous namespaces, statics) of its files meet, and a name two files share
# then fails the build or, worse, is silently taken from the other file; which files meet shifts
# whenever a file is added.
option(RURU_UNITY "Compile the QML module's byte code in unity batches" ON)
set(RURU_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

# ruru_unity(TARGET) compiles the sources of TARGET in unity batches.
function(ruru_unity target)
    if(RURU_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RURU_UNITY_BATCH_SIZE})
    endif()
endfunction()
