# Helpers shared by the layer libraries, the tests and the benchmarks.

# The Qt headers almost every translation unit includes; compiled once per target.
set(RURU_QT_PCH
    <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant>
    <QSharedPointer> <QPointer> <QThread> <QMutex> <QDebug> <QTimer>
    <QCoreApplication> <memory> <functional> <vector> <string> <atomic>)

# Under GCC the layers above the SDK and the demo program's objects share one precompiled header
# of these, made by a target that is nothing else: a layer's own header waited for that layer's
# moc step, and six alike took some 40 CPU-s of a first build. GCC takes a header made under other
# definitions as long as the header does not read them (the layers link different Qt modules,
# whose QT_<MODULE>_LIB definitions no header of it reads) and made at another -O level as long
# as both optimise. Clang refuses a header made under other definitions, so under clang (the
# test tree) each target makes its own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(layer_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/LayerPch.cpp)
    target_link_libraries(layer_pch PRIVATE Qt6::Core)
    target_precompile_headers(layer_pch PRIVATE ${RURU_QT_PCH})
endif()

# ruru_qt_pch(TARGET): the target compiles over the precompiled Qt headers.
function(ruru_qt_pch target)
    if(TARGET layer_pch)
        target_precompile_headers(${target} REUSE_FROM layer_pch)
    else()
        target_precompile_headers(${target} PRIVATE ${RURU_QT_PCH})
    endif()
endfunction()

# The layers are static libraries, so the program is one file. The test tree makes them shared:
# every test program linked all layers in, some 150 MB each under the sanitizers, over 45 GB for
# the suite, which filled a build machine's disk and made linking a large share of the build.
option(RURU_SHARED_LAYERS "Build the layer libraries as shared libraries (the test tree)" OFF)
if(RURU_SHARED_LAYERS)
    set(RURU_LAYER_KIND SHARED)
else()
    set(RURU_LAYER_KIND STATIC)
endif()

# ruru_layer(NAME [OWN_PCH] LIBS...) makes the library of one layer. OWN_PCH: it makes its own
# precompiled header, for a layer whose libraries' flags define what the shared one was made
# without (GCC refuses the shared header then and parses every header again, warning).
function(ruru_layer name)
    cmake_parse_arguments(L "OWN_PCH" "" "" ${ARGN})
    add_library(${name} ${RURU_LAYER_KIND})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_UNPARSED_ARGUMENTS})
    if(L_OWN_PCH)
        target_precompile_headers(${name} PRIVATE ${RURU_QT_PCH})
    else()
        ruru_qt_pch(${name})
    endif()
    ruru_unity(${name})
    ruru_not_hot_moc(${name})
endfunction()
