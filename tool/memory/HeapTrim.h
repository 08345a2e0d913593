// Gives the C library's free heap pages back to the system once the work that freed them has
// ended: a large search answer replaced, its rows' temporaries gone.
#pragma once

#include <chrono>

class HeapTrim {
public:
    HeapTrim() = delete;

    // How long after the last request the trim runs: the slices that let an answer's objects go
    // end well within it, and a search typed key by key asks again at each answer.
    static constexpr std::chrono::milliseconds QuietTime{2000};

    // Any thread. One trim runs on the application's thread once no request came for the quiet
    // time. Freed blocks in the middle of a heap stay resident until then: the library gives back
    // only a heap's free top on its own, and a large answer's rows are freed beneath what was
    // allocated after them.
    static void request();
    // Trims run since the start, on the application's thread.
    static int trimsDone();
};
