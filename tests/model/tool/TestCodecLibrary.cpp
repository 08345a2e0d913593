// A stand-in for a downloaded codec library: one exported function, nothing runs on load.
extern "C" __attribute__((visibility("default"))) int rurutestcodec_marker() {
    return 42;
}
