# Helpers shared by the layer libraries, the tests and the benchmarks.

# The Qt headers almost every translation unit includes; compiled once per target.
set(RURU_QT_PCH
    <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant>
    <QSharedPointer> <QPointer> <QThread> <QMutex> <QDebug> <QTimer>
    <QCoreApplication> <memory> <functional> <vector> <string> <atomic>)

# The layers are static libraries, so the program is one file. The test tree makes them shared:
# every test program linked all layers in, some 150 MB each under the sanitizers, over 45 GB for
# the suite, which filled a build machine's disk and made linking a large share of the build.
option(RURU_SHARED_LAYERS "Build the layer libraries as shared libraries (the test tree)" OFF)
if(RURU_SHARED_LAYERS)
    set(RURU_LAYER_KIND SHARED)
else()
    set(RURU_LAYER_KIND STATIC)
endif()

# ruru_layer(NAME QT_LIBS...) makes the library of one layer.
function(ruru_layer name)
    add_library(${name} ${RURU_LAYER_KIND})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_precompile_headers(${name} PRIVATE ${RURU_QT_PCH})
    ruru_unity(${name})
    ruru_not_hot_moc(${name})
endfunction()
