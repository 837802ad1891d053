// Writes the program's own sample data file into a folder:
//   make_sample_data <folder> [file name]   (default name "Sample-FC3S.dat")
#include <cstdio>
#include <cstring>
#include <string>

#include "datafile/sample_file.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <folder> [file name]\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    if (!path.empty() && path.back() != '/') path += '/';
    path += argc == 3 ? argv[2] : "Sample-FC3S.dat";
    int err = 0;
    if (!plat::write_file_atomic(path, sample_data_file_text(), &err)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], path.c_str(), std::strerror(err));
        return 1;
    }
    return 0;
}
