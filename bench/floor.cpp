// The floor of a conversion: what vzconv cannot do without. It reads
// vzdata.txt in the reader's blocks, counts the records (a record is 20
// lines), writes a data file of the right length (1 + 88 bytes a record) in
// the converter's pieces through the same writer, and the same console
// text through the same console, and does nothing else: no number is read,
// no record is built. vzconv's time over this program's is what its own
// work costs.  floor (in the directory of vzdata.txt)
#include "console.h"
#include "output.h"
#include "record.h"
#include "run.h"
#include "sysio.h"
#include "textsource.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>

namespace {

// The line ends among the n bytes at p, at the speed of the memory: 64
// bytes a step with AVX2 where the processor has it, else 8 (lfbits).
#if defined(__x86_64__)
[[gnu::target("avx2,popcnt")]] std::size_t countlfsavx2(const char* p, std::size_t n) {
    std::size_t count = 0, i = 0;
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; i + 64 <= n; i += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        auto l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lf)));
        auto h = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lf)));
        count += static_cast<std::size_t>(_mm_popcnt_u64(std::uint64_t{h} << 32 | l));
    }
    return count + static_cast<std::size_t>(std::count(p + i, p + n, '\n'));
}
#endif

std::size_t countlfs(const char* p, std::size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return countlfsavx2(p, n);
#endif
    std::size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8)
        count += static_cast<std::size_t>(std::popcount(lfbits(p + i)));
    return count + static_cast<std::size_t>(std::count(p + i, p + n, '\n'));
}

} // namespace

int main() {
    const sysio& io = posixio;
    console con = openconsole(io);
    int in = io.openread("vzdata.txt");
    int out = in < 0 ? -1 : io.openwrite("vzdata.dat", in);
    if (out < 0)
        return 255;
    output dat = opendata(io, out);
    put(dat, {reinterpret_cast<const char*>(&leadbyte), 1});
    auto block = std::make_unique<char[]>(blocksize);
    std::size_t lines = 0, records = 0;
    for (long n; (n = io.read(in, block.get(), blocksize)) > 0;) {
        lines += countlfs(block.get(), static_cast<std::size_t>(n));
        // The records now whole: their bytes (whatever the buffer holds)
        // queued and their counter messages shown, as vzconv would.
        for (; records < lines / grouplines; ++records) {
            commit(dat, reserve(dat, recordsize) + recordsize);
            showcount(con);
        }
    }
    io.close(in);
    bool written = flush(dat) && io.close(out) == 0;
    say(con, written ? "\nAll done!\n" : "\nerror!\n");
    return flushconsole(con) && written ? 0 : 255;
}
