// Writes the console messages of a run of N records and nothing else, each
// counter message written out at once as vzconv does on a terminal: what
// showing the counter costs by itself.  counteronly N
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    long records = argc > 1 ? std::atol(argv[1]) : 0;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (long i = 0; i < records; ++i)
        std::printf("\r%ld", i);
    std::printf("\nAll done!\n");
    return 0;
}
