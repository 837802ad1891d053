#include "datafile/save_as.h"

#include "platform/chooser.h"
#include "ui/file_chooser.h"

std::string choose_save_path(const std::string& default_name) {
    plat::ChooserRequest r;
    r.form = plat::ChooserForm::Save;
    r.title = "Quorvane PFC file cloner";
    r.filter_description = "PFC files (*.dat)";
    r.filter_pattern = "*.dat";
    r.start_folder = ".\\";
    r.proposed_name = default_name;
    r.default_extension = "dat";
    // Room for the name and 2047 further characters, the ending zero included.
    r.max_path = default_name.size() + 2046;
    return plat::choose_file(r, program_chooser_style());
}
