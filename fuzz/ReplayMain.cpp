// A stand-in for libFuzzer's driver, so that the fuzz targets build with any compiler and the test
// suite can run them briefly: every file named on the command line (or found in a named folder) is
// given to the target as it is, then in a fixed number of mutated forms. The mutations come from a
// seeded generator, so every run replays the same inputs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int MUTATIONS_PER_INPUT = 12;

struct Generator {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

std::vector<uint8_t> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<uint8_t>& input) {
    // A copy of exactly the input's size, so that a read past its end is seen by the sanitizers.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(input.size(), 1)]);
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

std::vector<uint8_t> mutated(std::vector<uint8_t> bytes, Generator& gen) {
    static const uint8_t interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, '9', '-', '.', 'e', '"', '{', '['};
    const int steps = 1 + static_cast<int>(gen.below(4));
    for (int i = 0; i < steps; ++i) {
        switch (gen.below(5)) {
            case 0:  // flip one bit
                if (!bytes.empty())
                    bytes[gen.below(bytes.size())] ^= static_cast<uint8_t>(1u << gen.below(8));
                break;
            case 1:  // an interesting byte
                if (!bytes.empty())
                    bytes[gen.below(bytes.size())] = interesting[gen.below(std::size(interesting))];
                break;
            case 2:  // cut the end off
                bytes.resize(gen.below(bytes.size() + 1));
                break;
            case 3: {  // repeat a piece
                if (bytes.empty()) break;
                const size_t from = gen.below(bytes.size());
                const size_t length = std::min<size_t>(1 + gen.below(16), bytes.size() - from);
                const std::vector<uint8_t> piece(bytes.begin() + from, bytes.begin() + from + length);
                bytes.insert(bytes.begin() + gen.below(bytes.size() + 1), piece.begin(), piece.end());
                break;
            }
            default:  // drop a piece
                if (bytes.empty()) break;
                const size_t from = gen.below(bytes.size());
                bytes.erase(bytes.begin() + from,
                            bytes.begin() + std::min(bytes.size(), from + 1 + gen.below(8)));
                break;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    Generator gen{0x9e3779b97f4a7c15ull};
    size_t runs = 0;
    for (const auto& file : files) {
        const std::vector<uint8_t> seed = readAll(file);
        run(seed);
        ++runs;
        for (int m = 0; m < MUTATIONS_PER_INPUT; ++m, ++runs) run(mutated(seed, gen));
    }
    std::printf("replayed %zu inputs from %zu files\n", runs, files.size());
    return 0;
}
