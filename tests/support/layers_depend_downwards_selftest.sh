#!/bin/sh
# The layer check against small trees: each case plants one dependency and says whether the
# check must refuse it. Usage: layers_depend_downwards_selftest.sh CHECK_SCRIPT
check=${1:?check script}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECT(pass|fail) FILE CONTENT
case_() {
    name=$1 expect=$2 file=$3 content=$4
    tree="$work/$name"
    mkdir -p "$tree/sdk" "$tree/tool" "$tree/model" "$tree/platform" "$tree/core" "$tree/app"
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$content" >"$tree/$file"
    if sh "$check" "$tree" >"$work/$name.out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expect" ]; then
        echo "FAIL $name: expected $expect, got $got"
        cat "$work/$name.out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

case_ tool_includes_app fail tool/Utils.cpp '#include "app/App.h"'
case_ tool_includes_core_angle fail tool/x/A.h '#include <core/call/CallGui.h>'
case_ tool_moc_includes_core fail tool/A.h 'Q_MOC_INCLUDE("core/call/CallList.h")'
case_ tool_includes_model fail tool/A.cpp '  #  include "model/core/CoreModel.h"'
case_ sdk_includes_tool fail sdk/engine/A.cpp '#include "tool/Utils.h"'
case_ model_includes_core fail model/call/A.cpp '#include "core/call/CallCore.h"'
case_ platform_includes_core fail platform/A.cpp '#include "core/x.h"'
case_ core_includes_app fail core/call/CallCore.cpp '#include "app/App.h"'
case_ tool_links_app fail tool/CMakeLists.txt 'target_link_libraries(tool PUBLIC app_lib)'
case_ core_links_app_over_lines fail core/CMakeLists.txt "target_link_libraries(core
    PUBLIC model
    app_lib)"
case_ model_layer_links_core fail model/CMakeLists.txt 'ruru_layer(model Qt6::Core core)'
case_ tool_links_qml_module fail tool/CMakeLists.txt 'target_link_libraries(tool PRIVATE tavrel_qmlplugin)'
case_ core_includes_model_and_platform pass core/A.cpp '#include "model/core/CoreModel.h"
#include "platform/PhoneAgent.h"
#include "tool/Utils.h"
#include "sdk/Core.h"'
case_ model_includes_tool pass model/A.cpp '#include "tool/thread/Thread.h"'
case_ platform_includes_model pass platform/A.cpp '#include "model/auth/KeychainThread.h"'
case_ core_links_downwards pass core/CMakeLists.txt 'ruru_layer(core Qt6::Core model tool platform sdk)'
case_ commented_link pass tool/CMakeLists.txt '# target_link_libraries(tool PUBLIC app_lib)'
case_ other_target_links_app pass tool/CMakeLists.txt 'target_link_libraries(rururarezov PRIVATE app_lib)'
case_ app_includes_core pass app/App.cpp '#include "core/call/CallList.h"'
case_ include_in_text pass tool/A.cpp 'const char *path = "core/call/CallList.h";'

[ $failures -eq 0 ]
