// Quorvane: the program starts here, in its own folder.
#include <unistd.h>

#include <filesystem>

#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Every path of the program is relative to the folder that holds the executable.
void enter_program_folder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    if (!ec && exe.has_parent_path()) std::filesystem::current_path(exe.parent_path(), ec);
}

}  // namespace

int main(int, char** argv) {
    enter_program_folder(argv[0]);
    plat::screen_open(plat::ScreenMode::Window);
    plat::screen_set_title("Quorvane");
    plat::Image back = plat::image_load("Resources/backscreen.jpg");
    bool have_font = plat::fonts_load("Resources/lucon.ttf");
    if (back.valid()) plat::image_put_stretched(back);
    else plat::cls(plat::rgb(0, 0, 0));
    plat::font_select(have_font ? 22 : plat::kFontBuiltin);
    plat::color(plat::rgb(255, 255, 255));
    plat::locate(2, 3);
    plat::print("Quorvane");
    plat::font_select(have_font ? 14 : plat::kFontBuiltin);
    plat::color(plat::rgb(200, 200, 200));
    plat::locate(52, 3);
    plat::print("[Esc] Quit");
    plat::present();
    for (;;) {
        plat::limit(50);
        plat::Key k = plat::inkey();
        if (k == plat::Key::ch(27) || plat::take_close_request()) break;
        plat::present();
    }
    plat::screen_close();
    return 0;
}
