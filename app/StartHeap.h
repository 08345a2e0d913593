// How far the C library's heaps grow at a time while the program starts; main thread.
#pragma once

class StartHeap {
public:
    StartHeap() = delete;

    // Before the first thread: each heap made from now on is made 16 MiB at once, and the main
    // heap grows 16 MiB at a time. Threads' heaps otherwise grow a few pages at a time, each
    // step a call into the kernel that changes the process's page tables (on a virtual machine,
    // a flush on every core the process runs on): the first window's compile on Qt's type
    // loader thread made over a thousand such steps, about a sixth of its time. The pages are
    // only reserved: none counts as memory used until written.
    static void widen();
    // After the first frame: the heaps grow and give memory back as the C library's defaults
    // have it, the heaps already made keeping their reservation. Once set, the library no
    // longer moves its threshold for mapping large blocks apart; it stays at its default.
    static void settle();
};
