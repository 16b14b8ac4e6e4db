// The seed writers' output: one file per seed in the folder named on the command line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing {

class SeedWriter {
public:
    SeedWriter(int argc, char** argv) {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
            std::exit(2);
        }
        folder_ = argv[1];
    }
    ~SeedWriter() { std::printf("%d seeds written to %s\n", count_, folder_.c_str()); }

    // Seeds are named "seed-<name>"; kept findings are named "regress-<what>" by hand.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder_ + "/seed-" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ++count_;
    }

private:
    std::string folder_;
    int count_ = 0;
};

}  // namespace fuzzing
