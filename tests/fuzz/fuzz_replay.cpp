// Runs the fuzz check over inputs without the fuzzing engine, so that the
// seed inputs are checked on every build. Each argument is a file, or a
// folder whose every file is an input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << path << '\n';
        return false;
    }
    const std::string input{std::istreambuf_iterator<char>(file), {}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument = argv[i];
        if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::directory_iterator(argument)) {
                inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(argument);
        }
    }
    for (const auto& input : inputs) {
        if (!replay(input)) {
            return 1;
        }
    }
    std::cout << inputs.size() << " inputs checked\n";
    return inputs.empty() ? 1 : 0;
}
