// A link library that lacks the dispatcher: it answers one question and nothing else.
extern "C" __attribute__((visibility("default"))) int Multimoneda(void) {
    return 1;
}
