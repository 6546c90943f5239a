// A stand-in product: records that it was started, with its arguments, in
// "producto-iniciado.txt" beside itself, and ends.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::ofstream out(folder / "producto-iniciado.txt", std::ios::app);
    out << "iniciado";
    for (int i = 1; i < argc; ++i)
        out << ' ' << argv[i];
    out << '\n';
    return 0;
}
