// A library for the load-by-absolute-path tests.
extern "C" int winipc_test_answer() {
    return 42;
}
