// The simulator library keeps what it reads from the ELF file (the program
// and its symbol table) for the whole run and never hands it back; that is
// by its design, not ours to free. The leak checker of the sanitizer build
// is told so, and still checks everything of our own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsimavr.so\n";
}
