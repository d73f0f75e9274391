// The main of a fuzz target's replay program: feeds every file of one corpus folder, in name order, to the
// target's LLVMFuzzerTestOneInput once. A fault aborts (under the sanitizers, with the report); the name of
// the input being run is printed first, so the report says which file it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "replay");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
        {
            inputs.push_back(entry.path());
        }
    }
    // A target without inputs would replay nothing and pass: its seeds belong in this folder.
    if (error || inputs.empty())
    {
        std::fprintf(stderr, "no corpus inputs in %s\n", folder.c_str());
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::filesystem::path& input : inputs)
    {
        std::fprintf(stderr, "input %s\n", input.filename().c_str());
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof())
        {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // An exact-size copy, so that ASan sees a read past the input's end.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("replayed %zu inputs of %s\n", inputs.size(), folder.c_str());
    return 0;
}
