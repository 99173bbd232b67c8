// The straightforward converter, as a competent C programmer writes it:
// fgets, strtol, strtod, and one fwrite per record. It is the yardstick for
// vzconv's speed, not a second implementation of its rules (it takes the C
// library's number syntax and the platform's text mode as they are).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct record {
    char name[42];
    std::int16_t values[18];
    std::uint8_t reserved[2];
    double realvalue;
};

int main() {
    FILE* in = std::fopen("vzdata.txt", "r");
    if (!in) {
        std::printf("error!\n");
        return 255;
    }
    FILE* out = std::fopen("vzdata.dat", "wb");
    if (!out) {
        std::printf("error!\n");
        return 255;
    }
    std::fputc('a', out);
    char line[1024];
    record r;
    for (long count = 0; std::fgets(line, sizeof line, in); ++count) {
        std::memset(&r, 0, sizeof r);
        std::size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        std::memcpy(r.name, line, n < sizeof r.name ? n : sizeof r.name);
        std::printf("\r%ld", count);
        for (std::int16_t& v : r.values) {
            if (std::fgets(line, sizeof line, in))
                v = static_cast<std::int16_t>(std::strtol(line, nullptr, 10));
        }
        if (std::fgets(line, sizeof line, in))
            r.realvalue = std::strtod(line, nullptr);
        std::fwrite(&r, sizeof r, 1, out);
    }
    std::printf("\nAll done!\n");
    return std::fclose(out) == 0 ? 0 : 255;
}
