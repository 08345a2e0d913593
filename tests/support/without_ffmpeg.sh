#!/bin/sh
# Fails when the program given loads any of FFmpeg's libraries at its start (ldd lists what the
# program and the libraries it links load, all the way down): they belong to the Matroska module,
# which the program loads on its first Matroska file.
program="$1"
libraries=$(ldd "$program") || exit 1
found=$(printf '%s\n' "$libraries" | grep -E '^[[:space:]]*lib(avformat|avcodec|avutil|swresample|swscale|avfilter|avdevice)\.so')
if [ -n "$found" ]; then
    echo "FFmpeg's libraries loaded at the start of $program:"
    printf '%s\n' "$found"
    exit 1
fi
exit 0
