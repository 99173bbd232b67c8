// Writes a realistic text source of any size to standard output, the same
// bytes for the same arguments:  vzgen RECORDS [crlf]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::uint64_t state = 0x9e3779b97f4a7c15;

// splitmix64: small, fast and the same on every machine.
std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

long below(long n) {
    return static_cast<long>(next() % static_cast<std::uint64_t>(n));
}

// 3 to 40 letters of either case, a space for every seventh. The letters
// are not spread evenly (below(58) % 26 favours A to F); that stays, since
// every benchmark figure so far was measured on this very text.
void name(std::string& out) {
    long length = 3 + below(38);
    for (long i = 0; i < length; ++i)
        out += static_cast<char>(i % 7 == 6 ? ' ' : 'A' + below(58) % 26 + (below(2) ? 32 : 0));
}

void integer(std::string& out) {
    long kind = below(100);
    if (kind < 5)
        out += "  ";
    if (kind >= 5 && kind < 8)
        out += '+';
    static const long scale[] = {10, 100, 1000, 10000, 32768};
    long magnitude = scale[below(5)]; // as many short numbers as long ones
    if (kind < 80)
        out += std::to_string(below(magnitude));
    else if (kind < 95)
        out += std::to_string(-below(magnitude));
    else
        out += std::to_string(below(4000000) - 2000000); // beyond 16 bits
}

void real(std::string& out) {
    char text[64];
    switch (below(8)) {
    case 0: std::snprintf(text, sizeof text, "%ld.%ld", below(1000), below(10)); break;
    case 1: std::snprintf(text, sizeof text, "-0.00%ld", 1000 + below(9000)); break;
    case 2: std::snprintf(text, sizeof text, "%ld.%02lde%ld", 1 + below(9), below(100), below(40)); break;
    case 3: std::snprintf(text, sizeof text, "%ldE-%ld", 1 + below(9), 1 + below(9)); break;
    case 4: std::snprintf(text, sizeof text, "%ld", below(100000)); break;
    case 5: std::snprintf(text, sizeof text, "0.%ld", below(10)); break;
    default: // 17 significant digits
        std::snprintf(text, sizeof text, "%.16e", static_cast<double>(next() >> 11) * 0x1p-40); break;
    }
    out += text;
}

// The number of records: a whole number from 0 up, nothing after it.
bool readcount(std::string_view text, long& records) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), records);
    return ec == std::errc() && end == text.data() + text.size() && records >= 0;
}

int refuse(const char* why, const char* arg) {
    std::fprintf(stderr, "vzgen: %s '%s'\nusage: vzgen RECORDS [crlf]\n", why, arg);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: vzgen RECORDS [crlf]\n", stderr);
        return 2;
    }
    long records = 0;
    if (!readcount(argv[1], records))
        return refuse("RECORDS is a whole number from 0 up, not", argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "crlf") != 0)
        return refuse("the only line-end choice is 'crlf', not", argv[2]);
    const char* end = argc == 3 ? "\r\n" : "\n";
    std::string group;
    for (long r = 0; r < records; ++r) {
        group.clear();
        name(group);
        group += end;
        for (int k = 0; k < 18; ++k) {
            integer(group);
            group += end;
        }
        real(group);
        group += end;
        std::fwrite(group.data(), 1, group.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
