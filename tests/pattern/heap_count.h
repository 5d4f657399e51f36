// What the C allocator has handed out and not had back: blocks in an ordinary
// build, bytes under AddressSanitizer. Only differences mean anything: equal
// readings before and after a call show that the call kept nothing.
#ifndef LUMICOR_TESTS_HEAP_COUNT_H
#define LUMICOR_TESTS_HEAP_COUNT_H

long long HeapInUse();

#endif
