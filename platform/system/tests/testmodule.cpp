// A loadable module for the module tests.
extern "C" __attribute__((visibility("default"))) int pelxTestModuleAnswer() {
    return 42;
}
