// What page 0 uses of the main loop, which defines these: the key of this pass
// as the key dispatch left it, the flag of a finished scan, and the Y/N
// confirmation box (any answer but "Y" empties the key).
#pragma once
#include <string>

std::string& main_key_pressed();
int& main_scan_finished();
void confirmation_box(const std::string& question);
