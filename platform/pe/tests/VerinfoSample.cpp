// A shared library with nothing in it but its version block.
extern "C" int pe_verinfo_sample() {
    return 1;
}
