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
# headers are parsed and their templates instantiated once per batch and not once per file. The
# layer libraries and the QML module's byte code take part. In a batch the file-local names of its
# files meet: two files' anonymous-namespace names that are alike fail the build or, with other
# parameter types, quietly join one overload set. The test file_local_names_distinct keeps every
# such name unique within its library, whichever files a batch holds as files are added.
option(RURU_UNITY "Compile the layer libraries and the QML module's byte code in unity batches" ON)
set(RURU_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

# ruru_unity(TARGET) compiles the sources of TARGET in unity batches.
function(ruru_unity target)
    if(RURU_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RURU_UNITY_BATCH_SIZE})
    endif()
endfunction()

# The optimised tree of ./scripts/run and ./scripts/run --demo (RelWithDebInfo) keeps line tables
# only (-g1): the functions, files, lines and inlined frames a crash report's stack trace is read
# with, which a dump's module build ids match to this build. Full debug information (the types
# and variables a debugger shows) made a fifth of a first build's compile time; the test tree
# keeps line tables as well. RURU_FULL_DEBUG_INFO=ON, for a debugger session on the optimised
# program, keeps the build type's -g. Appended after the build type's flags, so the last -g wins.
option(RURU_FULL_DEBUG_INFO "RelWithDebInfo with full debug information, not line tables only" OFF)
if(NOT RURU_FULL_DEBUG_INFO)
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# Code no one waits on compiles at -O1 in the optimised tree (RelWithDebInfo): half or more of a
# batch's compile is the optimiser, and -O1 takes a quarter to a third off it. That is the
# application layer (the start, windows, command line and the adapters between the layers), the
# meta-object code moc writes for every layer, the QML documents' byte code and its registry,
# and the platform simulator. The SIP engine, media, models, core and the platform clients keep
# -O2, and the benchmarks' tree (Release) keeps -O3 everywhere.
set(RURU_NOT_HOT_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O1>)

# ruru_not_hot(TARGET...): each target's sources at -O1 in the optimised tree.
function(ruru_not_hot)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE ${RURU_NOT_HOT_OPTIONS})
    endforeach()
endfunction()

# ruru_not_hot_moc(TARGET): the target's moc output (one file of its automatic moc step, which
# includes every generated meta-object file) at -O1 in the optimised tree; the target's
# precompiled header stays usable, since -O1 and -O2 both define __OPTIMIZE__.
function(ruru_not_hot_moc target)
    get_target_property(dir ${target} BINARY_DIR)
    set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS "${RURU_NOT_HOT_OPTIONS}")
endfunction()

# ruru_resources_without_moc(): the resources' object libraries of the calling directory
# (TARGET_resources_N, rcc's output and nothing else) get no automatic moc or uic step: 63 steps of a
# first build and their 63 empty compiles found nothing to do. Deferred to the end of the
# directory, after the QML module's own deferred steps have made their resources.
function(ruru_resources_without_moc)
    cmake_language(DEFER CALL _ruru_resources_without_moc)
endfunction()
function(_ruru_resources_without_moc)
    get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        if(target MATCHES "_resources_[0-9]+$")
            set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
        endif()
    endforeach()
endfunction()
