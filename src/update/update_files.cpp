// What the update reads and changes on disk: the version descriptor, the
// check of a fetched program image, the install and the leftovers.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/numbers.h"
#include "update/update.h"

namespace fs = std::filesystem;

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool line_end(char c) { return c == '\r' || c == '\n'; }


bool ends_with_ci(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && plat::starts_with_nocase(s.substr(s.size() - suffix.size()), suffix);
}

// Class, byte order and machine of this build.
constexpr unsigned char kBuildClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kBuildData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// The machine field of the running executable's own header.
uint16_t build_machine() {
    static const uint16_t machine = [] {
        unsigned char h[EI_NIDENT + 4] = {};
        int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return uint16_t(EM_NONE);
        ssize_t n = ::read(fd, h, sizeof h);
        ::close(fd);
        if (n != ssize_t(sizeof h)) return uint16_t(EM_NONE);
        uint16_t m = 0;
        std::memcpy(&m, h + EI_NIDENT + 2, sizeof m);  // e_type, then e_machine
        return m;
    }();
    return machine;
}

using Ehdr = std::conditional_t<kBuildClass == ELFCLASS64, Elf64_Ehdr, Elf32_Ehdr>;
using Phdr = std::conditional_t<kBuildClass == ELFCLASS64, Elf64_Phdr, Elf32_Phdr>;
using Shdr = std::conditional_t<kBuildClass == ELFCLASS64, Elf64_Shdr, Elf32_Shdr>;

// `count` bytes at `offset` lie within a file of `size` bytes.
bool within(uintmax_t offset, uintmax_t count, uintmax_t size) {
    return offset <= size && count <= size - offset;
}

bool read_at(int fd, void* out, size_t count, uintmax_t offset) {
    char* p = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += uintmax_t(n);
        count -= size_t(n);
    }
    return true;
}

// A program the system can start, of this build's kind: an executable (with
// or without a program interpreter) or a position-independent executable (a
// shared object that names its interpreter), whose program headers, every
// loadable segment, the interpreter's name and the section header table lie
// within the file. A program cut short anywhere fails here instead of when it
// is started; a core file, an object file or a library never passes.
bool plausible_program(int fd, uintmax_t size) {
    Ehdr h;
    if (!read_at(fd, &h, sizeof h, 0)) return false;
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return false;
    if (h.e_ident[EI_CLASS] != kBuildClass || h.e_ident[EI_DATA] != kBuildData) return false;
    if (h.e_machine != build_machine()) return false;
    if (h.e_type != ET_EXEC && h.e_type != ET_DYN) return false;
    if (h.e_phnum == 0 || h.e_phentsize != sizeof(Phdr)) return false;
    if (h.e_phoff < sizeof(Ehdr) || !within(h.e_phoff, uintmax_t(h.e_phnum) * sizeof(Phdr), size)) return false;
    bool interpreter = false, loadable = false;
    for (unsigned k = 0; k < h.e_phnum; ++k) {
        Phdr ph;
        if (!read_at(fd, &ph, sizeof ph, h.e_phoff + uintmax_t(k) * sizeof(Phdr))) return false;
        if (ph.p_type != PT_LOAD && ph.p_type != PT_INTERP) continue;
        if (!within(ph.p_offset, ph.p_filesz, size)) return false;
        if (ph.p_type == PT_LOAD) loadable = true;
        else interpreter = ph.p_filesz > 1;
    }
    if (!loadable || (h.e_type == ET_DYN && !interpreter)) return false;
    // Section headers: none at all, or a table (at least its first entry, which
    // holds the count when there are very many) inside the file.
    if (h.e_shoff == 0) return h.e_shnum == 0;
    if (h.e_shentsize != sizeof(Shdr)) return false;
    return within(h.e_shoff, uintmax_t(h.e_shnum == 0 ? 1 : h.e_shnum) * sizeof(Shdr), size);
}

}  // namespace

std::optional<std::string> descriptor_first_field(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    size_t i = 0;
    while (i < bytes.size() && blank(bytes[i])) ++i;
    if (i < bytes.size() && bytes[i] == '"') {
        size_t close = bytes.find('"', i + 1);
        return std::string(bytes.substr(i + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                 : close - i - 1));
    }
    size_t end = i;
    while (end < bytes.size() && bytes[end] != ',' && !line_end(bytes[end])) ++end;
    while (end > i && blank(bytes[end - 1])) --end;
    return std::string(bytes.substr(i, end - i));
}

std::optional<float> descriptor_version(std::string_view field) {
    // Characters 9 to 12: a digit or a blank, a digit, the point and a digit.
    if (field.size() < 12) return std::nullopt;
    const std::string_view v = field.substr(8, 4);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!(digit(v[0]) || v[0] == ' ') || !digit(v[1]) || v[2] != '.' || !digit(v[3])) return std::nullopt;
    const int tenths = (v[0] == ' ' ? 0 : v[0] - '0') * 100 + (v[1] - '0') * 10 + (v[3] - '0');
    return float(tenths / 10.0);
}

std::string update_version_text(float version) { return plat::format_picture("##.#", version); }

std::string program_version_line(std::string_view version_text) {
    return "Quorvane " + std::string(version_text);
}

std::string program_version_line(float version) {
    const std::string text = update_version_text(version);
    return program_version_line(std::string_view(text).substr(std::min(text.size(), text.find_first_not_of(' '))));
}

bool program_answers_version(const std::string& path, float version, double limit_seconds) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) return false;
    const std::string line = program_version_line(version);
    const plat::ProgramAnswer answer =
        plat::run_for_answer(path, {kPrintVersionArgument}, limit_seconds, line.size() + 2);
    return answer.ended && answer.exit_status == 0 && !answer.output_cut &&
           (answer.output == line + "\n" || answer.output == line);
}

bool is_program_image(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size < sizeof(Ehdr)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool plausible = plausible_program(fd, size);
    ::close(fd);
    return plausible;
}

void remove_leftover_program_files(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!plat::starts_with_nocase(name, "quorvanev")) continue;
        std::error_code sec;
        const fs::file_status st = fs::symlink_status(it->path(), sec);
        if (sec || !fs::is_regular_file(st)) continue;
        const bool executable = (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                     fs::perms::others_exec)) != fs::perms::none;
        if (executable || ends_with_ci(name, ".exe")) fs::remove(it->path(), sec);
    }
}

namespace {

// Keep the program file as the backup: a hard link, or a copy with the same
// permissions where the file system refuses the link.
bool make_backup() {
    if (::link(kProgramFile, kProgramBackupFile) == 0) return true;
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (!fs::copy_file(kProgramFile, kProgramBackupFile, fs::copy_options::none, ec)) return false;
    fs::permissions(kProgramBackupFile, fs::status(kProgramFile, ec).permissions(), ec);
    return plat::sync_path(kProgramBackupFile);
}

}  // namespace

bool backup_program_file(bool* backup_made) {
    *backup_made = false;
    std::error_code ec;
    if (!fs::is_regular_file(kProgramFile, ec)) return true;  // nothing to keep
    if (!make_backup()) return false;
    *backup_made = true;
    return true;
}

bool put_program_image_in_place(bool backup_made) {
    struct stat st;
    bool ok = ::stat(kProgramImageFile, &st) == 0 && S_ISREG(st.st_mode);
    // Execute permission wherever there is read permission.
    if (ok) ok = ::chmod(kProgramImageFile, (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) == 0;
    if (ok) ok = plat::sync_path(kProgramImageFile);
    if (ok) ok = ::rename(kProgramImageFile, kProgramFile) == 0;
    if (!ok) {
        if (backup_made) ::unlink(kProgramBackupFile);
        return false;
    }
    plat::sync_path(".");
    return true;
}

bool restore_program_backup() {
    const std::string backup = plat::resolve_case(kProgramBackupFile);
    std::error_code ec;
    if (!fs::is_regular_file(backup, ec) || ::rename(backup.c_str(), kProgramFile) != 0) return false;
    plat::sync_path(".");
    return true;
}

bool install_program_files() {
    bool backup_made = false;
    return backup_program_file(&backup_made) && put_program_image_in_place(backup_made);
}
