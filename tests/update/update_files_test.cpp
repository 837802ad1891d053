#include <gtest/gtest.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "../support/update_support.h"
#include "update/update.h"

namespace fs = std::filesystem;
using namespace updtest;

TEST(UpdateDescriptor, FirstField) {
    struct Case {
        const char* bytes;
        const char* field;
    };
    const Case cases[] = {
        {"Version 32.6\r\nnotes", "Version 32.6"},
        {"Version 32.6   \n", "Version 32.6"},
        {" \t Version 32.65,beta", "Version 32.65"},
        {"Version 32,6", "Version 32"},  // the comma ends the field
        {"\"Version 32.6, final\"\r\n", "Version 32.6, final"},
        {"\r\nVersion 32.6", ""},  // a line end first: an empty field
        {" \t \t", ""},
    };
    for (const Case& c : cases) {
        std::optional<std::string> field = descriptor_first_field(c.bytes);
        ASSERT_TRUE(field.has_value()) << c.bytes;
        EXPECT_EQ(*field, c.field) << c.bytes;
    }
    EXPECT_FALSE(descriptor_first_field("").has_value());
}

// Characters 9 to 12 are a digit or a blank, a digit, a point and a digit;
// anything else is a descriptor that cannot be read.
TEST(UpdateDescriptor, VersionTable) {
    struct Case {
        const char* field;
        std::optional<float> version;
    };
    const Case cases[] = {
        {"Version  9.5", 9.5f},
        {"Version 32.6", 32.6f},
        {"Version 32.65", 32.6f},  // four characters are taken
        {"Version 00.0", 0.0f},
        {"Version 99.9 final", 99.9f},
        {"Version 1e30", std::nullopt},
        {"Version nan", std::nullopt},
        {"Version nan.", std::nullopt},
        {"Version 32", std::nullopt},  // what "Version 32,6" leaves: a short field
        {"Version 32.", std::nullopt},
        {"Version 32,6", std::nullopt},
        {"Version 9E99", std::nullopt},
        {"Version +2.5", std::nullopt},
        {"Version -2.5", std::nullopt},
        {"Version \t9.5", std::nullopt},  // a tab is no blank here
        {"Version  .5 ", std::nullopt},
        {"Version 3 .6", std::nullopt},
        {"Version &H1F", std::nullopt},
        {"", std::nullopt},
        {"Version", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(descriptor_version(c.field), c.version) << c.field;
    // The panel's text of every readable version fits its four places.
    EXPECT_EQ(update_version_text(*descriptor_version("Version  9.5")), " 9.5");
    EXPECT_EQ(update_version_text(*descriptor_version("Version 99.9")), "99.9");
}

TEST(UpdateFiles, ProgramImageCheck) {
    TempWorkdir work;
    std::string image = program_image();
    auto with = [&](auto change) {
        std::string s = image;
        ElfW(Ehdr) h;
        std::memcpy(&h, s.data(), sizeof h);
        change(h);
        std::memcpy(s.data(), &h, sizeof h);
        return s;
    };
    // Retyped copies, optionally with the program interpreter's header changed.
    auto retyped = [&](uint16_t type, auto change_interpreter) {
        std::string s = with([type](ElfW(Ehdr)& h) { h.e_type = type; });
        ElfW(Ehdr) h;
        std::memcpy(&h, s.data(), sizeof h);
        for (size_t k = 0; k < h.e_phnum; ++k) {
            ElfW(Phdr) ph;
            char* at = s.data() + h.e_phoff + k * sizeof ph;
            std::memcpy(&ph, at, sizeof ph);
            if (ph.p_type != PT_INTERP) continue;
            change_interpreter(ph, s.size());
            std::memcpy(at, &ph, sizeof ph);
        }
        return s;
    };
    const auto keep = [](ElfW(Phdr)&, size_t) {};
    const auto drop = [](ElfW(Phdr)& ph, size_t) { ph.p_type = PT_NULL; };
    const auto outside = [](ElfW(Phdr)& ph, size_t size) { ph.p_offset = size - 1; };
    struct Case {
        const char* name;
        std::string bytes;
        bool plausible;
    };
    const Case cases[] = {
        {"whole", image, true},
        {"header only", program_image_cut(), false},
        {"one byte short", image.substr(0, image.size() - 1), false},
        {"other machine", program_image_foreign(), false},
        {"other class", with([](ElfW(Ehdr)& h) { h.e_ident[EI_CLASS] ^= 3; }), false},
        {"other byte order", with([](ElfW(Ehdr)& h) { h.e_ident[EI_DATA] ^= 3; }), false},
        {"no program headers", with([](ElfW(Ehdr)& h) { h.e_phnum = 0; }), false},
        {"position-independent with interpreter", retyped(ET_DYN, keep), true},
        {"executable with interpreter", retyped(ET_EXEC, keep), true},
        {"static executable", retyped(ET_EXEC, drop), true},
        {"shared library (no interpreter)", retyped(ET_DYN, drop), false},
        {"interpreter name past the end", retyped(ET_DYN, outside), false},
        {"core file", retyped(ET_CORE, keep), false},
        {"relocatable object", retyped(ET_REL, keep), false},
        {"no type", retyped(ET_NONE, keep), false},
        {"error page", "<html><body>Not found</body></html>", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        write_file("image", c.bytes);
        EXPECT_EQ(is_program_image("image"), c.plausible) << c.name;
    }
    fs::remove("image");
    fs::create_directory("image");
    EXPECT_FALSE(is_program_image("image"));
    EXPECT_FALSE(is_program_image("absent"));
}

// After the ELF check, only a program that starts and answers with the
// offered version passes; a shared library that names an interpreter and a
// program whose interpreter is missing get through the first check. The one
// that never ends has a short limit here (the run gives it five seconds).
TEST(UpdateFiles, TheImageMustStartAndAnswerWithTheOfferedVersion) {
    TempWorkdir work;
    struct Case {
        const char* name;
        std::string bytes;
        float offered;
        bool elf_check, answers;
    };
    const Case cases[] = {
        {"answers 32.6", answering_program('p', "32.6"), 32.6f, true, true},
        {"answers 9.5", answering_program('p', " 9.5"), 9.5f, true, true},
        {"answers another version", answering_program('p', "32.7"), 32.6f, true, false},
        {"answers 9.5 with a leading zero", answering_program('p', "09.5"), 9.5f, true, false},
        {"ends without a word", answering_program('s', "32.6"), 32.6f, true, false},
        {"never ends", answering_program('h', "32.6"), 32.6f, true, false},
        {"answers and fails", answering_program('e', "32.6"), 32.6f, true, false},
        {"missing interpreter", program_without_interpreter(), 32.6f, true, false},
        {"shared library", read_file(c_library_path()), 32.6f, true, false},
        {"a program of the system", program_image(), 32.6f, true, false},
    };
    for (const Case& c : cases) {
        write_file("Quorvane.tmp", c.bytes);
        fs::permissions("Quorvane.tmp", fs::perms(0644));
        EXPECT_EQ(is_program_image("Quorvane.tmp"), c.elf_check) << c.name;
        EXPECT_EQ(program_answers_version("Quorvane.tmp", c.offered, 0.5), c.answers) << c.name;
        // Made executable for its owner to be run.
        EXPECT_EQ(fs::status("Quorvane.tmp").permissions(), fs::perms(0744)) << c.name;
        EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane.tmp", c.bytes}})) << c.name;
    }
    EXPECT_FALSE(program_answers_version("absent", 32.6f, 0.5));
    fs::create_directory("folder");
    EXPECT_FALSE(program_answers_version("folder", 32.6f, 0.5));
}

// A real program cut short is refused wherever the cut falls: in its code, in
// its last loadable segment, or in the section header table at its end.
TEST(UpdateFiles, TruncatedProgramsAreRefused) {
    TempWorkdir work;
    const std::string file = whole_program_file();
    ElfW(Ehdr) h;
    std::memcpy(&h, file.data(), sizeof h);
    const size_t segments_end = loadable_end(file);
    const size_t section_headers_end = h.e_shoff + size_t(h.e_shnum) * h.e_shentsize;
    ASSERT_GT(h.e_shoff, segments_end);
    ASSERT_LE(section_headers_end, file.size());

    struct Case {
        const char* name;
        size_t length;
        bool plausible;
    };
    const Case cases[] = {
        {"3 % of the file", file.size() * 3 / 100, false},
        {"just short of the last segment's end", segments_end - 1, false},
        {"just short of the section header table's end", section_headers_end - 1, false},
        {"whole file", file.size(), true},
    };
    for (const Case& c : cases) {
        write_file("Quorvane.tmp", file.substr(0, c.length));
        EXPECT_EQ(is_program_image("Quorvane.tmp"), c.plausible) << c.name;
    }
}

TEST(UpdateFiles, LeftoverProgramFiles) {
    TempWorkdir work;
    for (const char* n : {"QuorvaneV31.exe", "QUORVANEV3.EXE", "quorvanev2", "quorvanev-notes.txt",
                          "Quorvane", "Old-Quorvane", "myQuorvanev.exe"})
        write_file(n, "x");
    fs::permissions("quorvanev2", fs::perms::owner_all);
    fs::permissions("Quorvane", fs::perms::owner_all);
    fs::create_directory("quorvanev9.exe");

    remove_leftover_program_files(".");

    const std::map<std::string, std::string> expected = {
        {"quorvanev-notes.txt", "x"}, {"Quorvane", "x"}, {"Old-Quorvane", "x"},
        {"myQuorvanev.exe", "x"},     {"quorvanev9.exe", "<dir>"}};
    EXPECT_EQ(listing("."), expected);
}

TEST(UpdateFiles, InstallKeepsBackupAndNeverLosesTheProgram) {
    TempWorkdir work;
    const std::string image = program_image();

    // Program file there: it becomes the backup, the image becomes the program.
    write_file("Quorvane", "old program");
    fs::permissions("Quorvane", fs::perms::owner_all);
    write_file("Quorvane.tmp", image);
    ASSERT_TRUE(install_program_files());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane", image}, {"Old-Quorvane", "old program"}}));
    struct stat st;
    ASSERT_EQ(::stat("Quorvane", &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u) << std::oct << st.st_mode;

    // No program file: nothing to keep, the image is installed.
    fs::remove("Quorvane");
    fs::remove("Old-Quorvane");
    write_file("Quorvane.tmp", image);
    ASSERT_TRUE(install_program_files());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane", image}}));

    // The image cannot be put in place: the backup of this attempt goes again.
    write_file("Quorvane", "old program");
    EXPECT_FALSE(install_program_files());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane", "old program"}}));

    // The backup cannot be made: the program file is not replaced.
    fs::create_directory("Old-Quorvane");
    write_file("Quorvane.tmp", image);
    EXPECT_FALSE(install_program_files());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{
                                {"Quorvane", "old program"}, {"Old-Quorvane", "<dir>"}, {"Quorvane.tmp", image}}));
}

TEST(UpdateFiles, RestoreTheBackupAfterAFailedStart) {
    TempWorkdir work;
    EXPECT_FALSE(restore_program_backup());  // nothing to put back
    write_file("Quorvane", "new");
    EXPECT_FALSE(restore_program_backup());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane", "new"}}));
    write_file("Old-Quorvane", "old");
    fs::permissions("Old-Quorvane", fs::perms(0755));
    EXPECT_TRUE(restore_program_backup());
    EXPECT_EQ(listing("."), (std::map<std::string, std::string>{{"Quorvane", "old"}}));
    EXPECT_EQ(fs::status("Quorvane").permissions(), fs::perms(0755));
    fs::create_directory("Old-Quorvane");
    EXPECT_FALSE(restore_program_backup());  // a folder is no backup
}
