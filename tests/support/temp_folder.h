// A fresh temporary working folder for one test, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

class TempFolder {
public:
    TempFolder() {
        old_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/qv_shell_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) ADD_FAILURE() << "no temporary folder";
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};
