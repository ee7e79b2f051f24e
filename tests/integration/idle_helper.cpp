// A stand-in program for the process tests: with an argument it writes its
// command line there, one item a line; then it waits to be ended (at most a
// minute, so a failed test leaves nothing behind for long).
#include <fstream>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1) {
        std::ofstream out(argv[1]);
        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\n';
    }
    sleep(60);
    return 0;
}
