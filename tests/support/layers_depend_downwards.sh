#!/bin/sh
# Fails when a lower layer reaches a higher one: a source file of sdk, tool, model, platform or
# core that includes a header of a layer above it, or a CMake file of such a folder that links
# one of its targets to a target above it. Layers, top to bottom: app, core, then model with
# platform beside it, then tool and sdk. Usage: layers_depend_downwards.sh SOURCE_ROOT
root=${1:?source root}
status=0

# The folders each layer may include from (itself first).
allowed() {
    case $1 in
    sdk) echo "sdk" ;;
    tool) echo "tool sdk" ;;
    model) echo "model tool sdk" ;;
    platform) echo "platform model tool sdk" ;;
    core) echo "core platform model tool sdk" ;;
    esac
}

# The library targets that make up each folder's layer.
targets_of() {
    case $1 in
    sdk) echo "sdk" ;;
    tool) echo "tool" ;;
    model) echo "model" ;;
    platform) echo "platform" ;;
    core) echo "core" ;;
    app) echo "app_lib tavrel_qml tavrel_qmlplugin" ;;
    esac
}

for layer in sdk tool model platform core; do
    [ -d "$root/$layer" ] || continue
    ok=$(allowed "$layer")
    forbidden=""
    forbiddenTargets=""
    for other in sdk tool model platform core app; do
        case " $ok " in *" $other "*) ;; *)
            forbidden="$forbidden $other"
            forbiddenTargets="$forbiddenTargets $(targets_of "$other")" ;;
        esac
    done

    # Includes, moc includes among them, of a folder above.
    pattern=$(echo "$forbidden" | sed 's/^ //; s/ /|/g')
    found=$(find "$root/$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) \
                -exec grep -HnE "^[[:space:]]*(#[[:space:]]*include|Q_MOC_INCLUDE[[:space:]]*\\()[[:space:]]*[\"<]($pattern)/" {} +)
    if [ -n "$found" ]; then
        echo "$found" | sed "s|^$root/||; s|^|$layer includes a higher layer: |"
        status=1
    fi

    # Links of this folder's targets (one call may span lines; comments are dropped).
    own=$(targets_of "$layer")
    for file in $(find "$root/$layer" -name CMakeLists.txt -o -name '*.cmake'); do
        links=$(awk -v own=" $own " -v bad=" $forbiddenTargets " '
            { sub(/#.*/, ""); text = text " " $0 }
            END {
                while (match(text, /(target_link_libraries|ruru_layer)[[:space:]]*\([^)]*\)/)) {
                    call = substr(text, RSTART, RLENGTH)
                    text = substr(text, RSTART + RLENGTH)
                    sub(/^[^(]*\(/, "", call)
                    sub(/\)$/, "", call)
                    n = split(call, word, /[[:space:]]+/)
                    first = ""
                    for (i = 1; i <= n; i++) {
                        if (word[i] == "")
                            continue
                        if (first == "") {
                            first = word[i]
                            if (index(own, " " first " ") == 0)
                                break
                            continue
                        }
                        if (index(bad, " " word[i] " "))
                            print first " links " word[i]
                    }
                }
            }' "$file")
        if [ -n "$links" ]; then
            echo "$links" | sed "s|^|$layer links a higher layer: ${file#"$root"/}: |"
            status=1
        fi
    done
done

[ $status -eq 0 ] && echo "every layer depends downwards only"
exit $status
