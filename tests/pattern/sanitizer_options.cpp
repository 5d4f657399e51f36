// These tests ask for allocations no machine can give, to see them refused.
// Under AddressSanitizer such a request aborts by default; let it come back
// null, as it does from the C allocator. Unused in ordinary builds.
extern "C" const char *__asan_default_options(void) { return "allocator_may_return_null=1"; }
