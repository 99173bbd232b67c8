// Writes a text source of any size to standard output, the same bytes for
// the same arguments:  vzgen [--mix] [--seed N] RECORDS [crlf]
//
// By default the records are of the one shape every earlier benchmark
// figure was measured on. --mix writes a realistic mix of shapes instead,
// as text sources come from many writers: reals printed by printf's %.17g
// and %e, by a Python repr, in fixed and exponent forms, a quarter of them
// negative; integers mostly short, some padded or signed, a few beyond 16
// bits; names of words, numbers, identifiers and punctuation. --seed picks
// another stream of the same kind (0, the default, is the stream without it).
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

// A seed mixed into the start state; seed 0 leaves it as it is, and
// nearby seeds give unrelated streams (not the same stream shifted).
void seed(std::uint64_t n) {
    n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9;
    n = (n ^ (n >> 27)) * 0x94d049bb133111eb;
    state ^= n ^ (n >> 31);
}

long below(long n) {
    return static_cast<long>(next() % static_cast<std::uint64_t>(n));
}

// A double uniform in [0, 1), 53 random bits.
double unit() {
    return static_cast<double>(next() >> 11) * 0x1p-53;
}

void print(std::string& out, const char* format, auto... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    out += text;
}

// The default shape.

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
    switch (below(8)) {
    case 0: print(out, "%ld.%ld", below(1000), below(10)); break;
    case 1: print(out, "-0.00%ld", 1000 + below(9000)); break;
    case 2: print(out, "%ld.%02lde%ld", 1 + below(9), below(100), below(40)); break;
    case 3: print(out, "%ldE-%ld", 1 + below(9), 1 + below(9)); break;
    case 4: print(out, "%ld", below(100000)); break;
    case 5: print(out, "0.%ld", below(10)); break;
    default: // 17 significant digits
        print(out, "%.16e", static_cast<double>(next() >> 11) * 0x1p-40); break;
    }
}

// The realistic mix.

const char* const words[] = {
    "alpha", "Berlin", "pump", "Valve", "north", "SENSOR", "order", "Smith", "total", "batch", "Lee",
    "station", "Main St", "inlet", "temp", "Ltd", "OK", "spare", "Zone", "meter", "unit", "gamma",
    "de la Cruz", "O'Neil", "Acme", "reserve", "flow", "Kim", "backup", "east", "line", "test",
};

const char* word() {
    return words[below(sizeof words / sizeof *words)];
}

// Words and numbers, identifiers as code writes them, punctuation; 3 to
// 40 bytes.
void mixname(std::string& out) {
    std::string name;
    switch (below(6)) {
    case 0: // a few words
        for (long n = 1 + below(4); n > 0; --n)
            name.append(name.empty() ? "" : " ").append(word());
        break;
    case 1: // a word and a number
        print(name, "%s %ld", word(), below(below(2) ? 100 : 100000));
        break;
    case 2: // an identifier
        print(name, "%s_%s_%02ld", word(), word(), below(100));
        for (char& c : name)
            c = c == ' ' || c == '\'' ? '_' : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        break;
    case 3: // a code
        print(name, "%c%c-%04ld/%c", static_cast<char>('A' + below(26)), static_cast<char>('A' + below(26)),
              below(10000), static_cast<char>('a' + below(26)));
        break;
    case 4: // punctuation
        print(name, below(2) ? "%s, %s." : "%s & %s (%s)", word(), word(), word());
        break;
    default: // a name and a date
        print(name, "%s #%ld, %04ld-%02ld-%02ld", word(), below(1000), 1990 + below(40), 1 + below(12),
              1 + below(28));
        break;
    }
    while (name.size() < 3)
        name += '.';
    out.append(name, 0, 40);
}

// A third of 1 or 2 digits, a fifth of 5, a tenth negative; about 5%
// padded, tabbed, signed or with leading zeros, and 3% beyond 16 bits.
void mixinteger(std::string& out) {
    long kind = below(100);
    if (kind < 3) { // 5 to 8 digits, beyond 16 bits
        long digits = 5 + below(4);
        long low = 10000;
        for (long d = 5; d < digits; ++d)
            low *= 10;
        long value = digits == 5 ? 32768 + below(100000 - 32768) : low + below(9 * low);
        print(out, "%ld", below(3) ? value : -value);
        return;
    }
    long digits = below(100);
    digits = digits < 15 ? 1 : digits < 33 ? 2 : digits < 55 ? 3 : digits < 78 ? 4 : 5;
    static const long low[] = {0, 0, 10, 100, 1000, 10000};
    static const long high[] = {0, 10, 100, 1000, 10000, 32768};
    long value = low[digits] + below(high[digits] - low[digits]);
    bool negative = below(10) == 0;
    if (kind >= 8) {
        print(out, "%ld", negative ? -value : value);
        return;
    }
    switch (below(20)) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: // right-aligned
        print(out, "%*ld", static_cast<int>(digits + 1 + below(6)), negative ? -value : value);
        break;
    case 8: case 9: case 10: // a tab
        print(out, "\t%ld", negative ? -value : value);
        break;
    case 11: case 12: case 13: case 14: // a plus sign
        print(out, "+%ld", value);
        break;
    default: // leading zeros
        print(out, negative ? "-%0*ld" : "%0*ld", static_cast<int>(digits + 1 + below(4)), value);
        break;
    }
}

// The shortest text that reads back as x, as Python's repr writes it:
// fixed for decimal exponents from -4 to 15 (with ".0" when integral),
// else d.ddde+XX.
void pythonrepr(std::string& out, double x) {
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::scientific);
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    std::size_t e = text.find('e');
    int exponent = std::stoi(std::string(text.substr(e + 1)));
    std::string mantissa;
    for (char c : text.substr(0, e))
        if (c != '.')
            mantissa += c;
    auto count = static_cast<int>(mantissa.size());
    if (exponent < -4 || exponent >= 16) {
        out.append(mantissa, 0, 1);
        if (count > 1)
            out.append(".").append(mantissa, 1);
        print(out, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    } else if (exponent < 0) {
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(mantissa);
    } else if (count <= exponent + 1) {
        out.append(mantissa).append(static_cast<std::size_t>(exponent + 1 - count), '0').append(".0");
    } else {
        out.append(mantissa, 0, static_cast<std::size_t>(exponent + 1))
            .append(".")
            .append(mantissa, static_cast<std::size_t>(exponent + 1));
    }
}

// A power of ten from 10^low to 10^high, as a double.
double tento(long low, long high) {
    double scale = 1;
    for (long e = low + below(high - low + 1); e != 0; e += e > 0 ? -1 : 1)
        scale = e > 0 ? scale * 10 : scale / 10;
    return scale;
}

// A quarter negative; a fifth with 17 significant digits (%.17g, some
// %.17e), a third as Python's repr writes them, a few plain integers and
// 0.1, the rest fixed decimals of 1 to 6 places. About 15% end up in
// exponent form, exponents up to +-300: 7% written so, the rest from
// %.17g, %.17e and repr.
void mixreal(std::string& out) {
    long kind = below(100);
    if (kind < 3) {
        out += "0.1";
        return;
    }
    if (below(4) == 0)
        out += '-';
    if (kind < 8) {
        print(out, "%ld", below(2) ? below(100) : below(1000000));
    } else if (kind < 24) {
        print(out, "%.17g", unit() * tento(-4, 6));
    } else if (kind < 28) {
        print(out, "%.17e", unit() * tento(-20, 20));
    } else if (kind < 35) {
        switch (below(4)) {
        case 0: print(out, "%.2fe%ld", 1 + 9 * unit(), below(40)); break;            // 6.02e23
        case 1: print(out, "%ldE-%ld", 1 + below(9), 1 + below(20)); break;          // 1E-5
        case 2: print(out, "%.6E", (1 + 9 * unit()) * tento(-300, 300)); break;      // 4.900090E-154
        default: print(out, "%.*e", static_cast<int>(1 + below(8)), unit() * tento(-300, 300)); break;
        }
    } else if (kind < 68) { // a third
        double x = unit();
        switch (below(4)) {
        case 0: break;                                                                // 0.7234987234987234
        case 1: x *= tento(-8, 20); break;
        case 2: x = static_cast<double>(below(100000)) / 100; break;                 // 123.45
        default: x = static_cast<double>(below(1000)) * tento(-7, -2); break;        // 0.00042
        }
        pythonrepr(out, x);
    } else {
        print(out, "%.*f", static_cast<int>(1 + below(6)), unit() * tento(-1, 5));
    }
}

// The number of records: a whole number from 0 up, nothing after it.
bool readcount(std::string_view text, auto& count) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    return ec == std::errc() && end == text.data() + text.size() && count >= 0;
}

constexpr const char* usage = "usage: vzgen [--mix] [--seed N] RECORDS [crlf]\n";

int refuse(const char* why, const char* arg) {
    std::fprintf(stderr, "vzgen: %s '%s'\n%s", why, arg, usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool mix = false;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        std::uint64_t n = 0;
        if (std::strcmp(argv[at], "--mix") == 0)
            mix = true;
        else if (std::strcmp(argv[at], "--seed") != 0)
            return refuse("no such option", argv[at]);
        else if (at + 1 == argc || !readcount(argv[++at], n))
            return refuse("--seed takes a whole number from 0 up, not", at < argc ? argv[at] : "");
        else
            seed(n);
    }
    if (argc - at < 1 || argc - at > 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    long records = 0;
    if (!readcount(argv[at], records))
        return refuse("RECORDS is a whole number from 0 up, not", argv[at]);
    if (argc - at == 2 && std::strcmp(argv[at + 1], "crlf") != 0)
        return refuse("the only line-end choice is 'crlf', not", argv[at + 1]);
    const char* end = argc - at == 2 ? "\r\n" : "\n";
    std::string group;
    for (long r = 0; r < records; ++r) {
        group.clear();
        mix ? mixname(group) : name(group);
        group += end;
        for (int k = 0; k < 18; ++k) {
            mix ? mixinteger(group) : integer(group);
            group += end;
        }
        mix ? mixreal(group) : real(group);
        group += end;
        std::fwrite(group.data(), 1, group.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
