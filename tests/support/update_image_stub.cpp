// A stand-in for a downloaded program image. What it does when asked for its
// version, and the version it answers with, are bytes of its own file that a
// test patches in a copy (see updtest::answering_program):
//   p  answers "Quorvane <version>" and ends with status 0
//   s  ends with status 0 and says nothing
//   h  says nothing and never ends
//   e  answers the line and ends with status 3
#include <unistd.h>

#include <cstring>

namespace {
// Marker, behaviour, ':', four characters of version, ';'.
volatile char g_answer[] = "QV-STUB-ANSWER:p:32.6;";
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--print-version") != 0) return 2;
    char answer[sizeof g_answer];
    for (size_t i = 0; i < sizeof g_answer; ++i) answer[i] = g_answer[i];
    const char behaviour = answer[15];
    const char* version = answer + 17;
    while (*version == ' ') ++version;
    const size_t version_size = size_t(answer + 21 - version);
    if (behaviour == 'h')
        for (;;) ::pause();
    if (behaviour == 'p' || behaviour == 'e') {
        char line[32] = "Quorvane ";
        std::memcpy(line + 9, version, version_size);
        line[9 + version_size] = '\n';
        if (::write(1, line, 10 + version_size) != ssize_t(10 + version_size)) return 1;
    }
    return behaviour == 'e' ? 3 : 0;
}
