# Helpers shared by the layer libraries, the tests and the benchmarks.

# The Qt headers almost every translation unit includes; compiled once per target.
set(RURU_QT_PCH
    <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant>
    <QSharedPointer> <QPointer> <QThread> <QMutex> <QDebug> <QTimer>
    <QCoreApplication> <memory> <functional> <vector> <string> <atomic>)

# ruru_layer(NAME QT_LIBS...) makes the static library of one layer.
function(ruru_layer name)
    add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_precompile_headers(${name} PRIVATE ${RURU_QT_PCH})
    ruru_unity(${name})
endfunction()
