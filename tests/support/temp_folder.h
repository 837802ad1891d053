// A fresh temporary folder for one test, removed afterwards. It is the working
// folder while it lives, unless it is made to stay beside it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

class TempFolder {
public:
    enum class Enter { Yes, No };
    explicit TempFolder(Enter enter = Enter::Yes) {
        previous_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/qv_test_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) ADD_FAILURE() << "no temporary folder";
        dir_ = tmpl;
        if (enter == Enter::Yes) std::filesystem::current_path(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        // A test may have taken the owner's rights away.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return dir_; }
    // The working folder when the folder was made.
    const std::filesystem::path& previous() const { return previous_; }

private:
    std::filesystem::path previous_, dir_;
};
