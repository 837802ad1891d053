// The tweak log "Logfile.txt": a header the first time for the loaded file,
// then one block per export from the findings view.
#include "mainloop/tweak_log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "pages/pages_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/error_locations.h"

namespace {

// Number text without its leading blank.
std::string bare(double v) {
    // number_text leaves a blank before a value in the sign's place. The log's counters such as
    // "(3)" and "tweaks: 12" want the digits alone, so one leading blank is dropped when present.
    std::string t = plat::number_text(v);
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return t;
}

// The log is read in a text editor: the program's own texts, whose bytes above
// 127 are its code page 437 glyphs (the degree sign of the thermostat text),
// are written as UTF-8. File names are copied through as they are.
std::string utf8(const std::string& cp437) {
    std::string out;
    // ASCII bytes pass through unchanged. Every other byte is mapped to its code point and written
    // as two bytes below U+0800, or three bytes otherwise. Example: U+00B0 gives 0xC0 | (0xB0 >>
    // 6) = 0xC2, then 0x80 | (0xB0 & 0x3F) = 0xB0.
    for (unsigned char c : cp437) {
        if (c < 128) {
            out += char(c);
            continue;
        }
        const char32_t u = plat::cp437_to_unicode(c);
        if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// The largest log read to append a block to it; a block takes a few KB.
constexpr uint64_t kMaxTweakLogBytes = 16u << 20;

// Gathers one block in memory, every line ending in CR LF. Program text goes through utf8 and file
// names do not. Nothing touches the disk here; the caller gets the whole text at once.
struct LogWriter {
    std::string text;
    void line(const std::string& s) { text += utf8(s) + "\r\n"; }
    // A line of the program's text around a file name.
    void line_with_name(const std::string& before, const std::string& name, const std::string& after) {
        text += utf8(before) + name + utf8(after) + "\r\n";
    }
    // Puts s between two bars of '=' as long as s is in bytes. With cr_after_bottom the bottom bar
    // gets an extra CR before its CR LF. The scan heading and the page headings use this; the
    // total line does not.
    void framed(const std::string& s, bool cr_after_bottom) {
        const std::string bar(s.size(), '=');
        line(bar);
        line(s);
        line(cr_after_bottom ? bar + "\r" : bar);
    }
};

// Clamps the index into the list, so a configuration value out of range prints the first or last
// text instead of reading past the list. For example, an air flow index of 9 prints the eighth
// entry and -1 prints the first.
const char* pick(int index, std::initializer_list<const char*> texts) {
    const int last = int(texts.size()) - 1;
    return texts.begin()[std::clamp(index, 0, last)];
}

// The top bar spans the label and the file name together, so its length follows the name; the name
// line and the bottom bar end in an extra CR. Each later line reads one field of the car
// configuration or injector data. In each two-way choice a nonzero field picks the first text.
void write_header(LogWriter& w, const std::string& date, const std::string& time) {
    const CarConfig& c = g_config.car_config;
    const auto& inj = g_datafile.injector_data;
    const std::string label = "Quorvane Automated logfile for data file: ";
    const std::string bar(label.size() + g_datafile.data_file_name.size(), '=');
    w.line(bar);
    w.line_with_name(label, g_datafile.data_file_name, "\r");
    w.line("Tweaked on: " + date + "  " + time);
    w.line(bar + "\r");
    w.line("Car configuration details");
    w.line("\r");
    w.line(std::string("RX7 model:               F") + (c.fc3s_model ? 'C' : 'D') + "3S");
    w.line(std::string("Flow mods & porting:     ") +
           pick(c.air_flow_mods, {"Stock", "Intake,DP,CB", "Intake,DP,RC,CB", "Intake,DP,MP,CB",
                                  "Intake,DP,RC,CB,SSP", "Intake,DP,MP,CB,SSP", "Intake,DP,RC,CB,LSP",
                                  "Intake,DP,MP,CB,LSP"}));
    // The injector sizes at indexes 6 and 7 are floored to whole cc/min before they are turned
    // into text.
    w.line("Primary Injectors type: " + plat::number_text(std::floor(double(inj[6]))) + " cc/min");
    w.line("Secondary Injectors:    " + plat::number_text(std::floor(double(inj[7]))) + " cc/min");
    w.line(std::string("Boost sensor type:       ") +
           (g_datafile.boost_sensor_index != 0 ? "Uprated unit" : "Stock unit"));
    w.line(g_config.thermostat_temperature != 0 ? "Thermostat type: " + g_config.thermostat_text
                                         : std::string("Thermostat:              Deleted"));
    w.line(std::string("ISC (IAC) valve status:  ") + (c.isc_valve_status ? "Disabled " : "Enabled "));
    w.line(std::string("Ignition type:           ") +
           pick(c.ignition_type, {"Stock ignition system ", "IGN-1A 4ms Smart Coils ",
                                  "FD-SPK-61RW Ignitor with FD3S stock coils",
                                  "FD-SPK-61RW Ignitor with FC3S leading coil"}));
    w.line(std::string("Fuel Octane Rating:      ") + (c.fuel_octane ? "98 RON / 93 AKI" : "95 RON / 91 AKI "));
    w.line(std::string("Turbo setup:             ") +
           (c.turbo_setup ? "Single/Non sequential " : "Stock Sequential Twin "));
    w.line(std::string("IAT sensor location:     ") +
           (c.iat_sensor_location ? "Pre intake elbow " : "Stock location "));
    w.line(std::string("Fuel Rail Temp sensor:   ") + (c.fuel_rail_temp_sensor ? "Deleted " : "Enabled "));
    w.line(std::string("Water Injection System:  ") + (c.water_injection ? "Yes " : "No "));
    w.line(std::string("Oil metering method:     ") + (c.oil_metering ? "Premix" : "Stock OMP"));
    w.line(std::string("Boost Limiter:           ") + (c.boost_limiter ? "External" : "Power FC"));
    w.line(std::string("Lower intake manifold:   ") + (c.lower_intake_manifold ? "Symmetric" : "Stock"));
    w.line(std::string("Flywheel type:           ") + (c.flywheel_type ? "Lightweight" : "Stock"));
    w.line(std::string("Turbo heat shields:      ") + (c.turbo_heat_shields ? "Not present" : "Installed"));
    w.line(std::string("Radiator size:           ") + (c.radiator_size ? "Upgraded" : "Stock"));
    w.line(std::string("Intercooler type:        ") + (c.intercooler_type ? "FMIC" : "SMIC"));
    w.line("");
    w.line(std::string("Two step launch control: ") + (c.two_step_launch ? "Enabled" : "Disabled"));
    w.line(std::string("Fuel Map Certification:  ") +
           (c.fuel_map_certified ? "Certified by Autotune" : "Not certified - may not be safe to run on boost!"));
    w.line("\r");
}

// Writes one note, each followed by an empty line, for each map rework flagged in the page and
// data file state; with no flags the section is empty. The recalculation note needs the session
// toggle on, the map not yet recalculated and special function 3 off. The injector note needs
// entries 0 and 1 positive in both the working and loaded injector data.
void write_preprocessing_notes(LogWriter& w) {
    const DataFileState& d = g_datafile;
    const PagesState& p = g_pages;
    auto note = [&](const std::string& s) {
        w.line(s);
        w.line("");
    };
    if (!d.map_recalced && g_config.session_toggles.recalc_fuel_map && !d.special_function_on[3])
        note("** Base fuel map precise recalculation by Quorvane **");
    if (p.injector_rescale_pending && d.injector_data[0] > 0 && d.injector_data[1] > 0 &&
        d.injector_data_loaded[0] > 0 && d.injector_data_loaded[1] > 0)
        note("** Base fuel map recalculated for new Primary injector scaling **");
    // A boost offset change counts only in calibration mode, and then four notes follow, one for
    // each table it rebuilt.
    if (p.boost_offset_changed && p.boost_calibration_mode) {
        note("** Base fuel map regenerated for new Boost offset calibration **");
        note("** IGL Map regenerated for new Boost offset calibration **");
        note("** IGT Map regenerated for new Boost offset calibration **");
        note("** Boost Targets revised for new Boost offset calibration **");
    }
    if (p.soft_cut_rev_requested) note("** Soft Rev limiter IGL & IGT column N20 reprogrammed **");
    if (p.soft_cut_map_requested)
        note("** Soft boost limiter IGL & IGT rows >P" + plat::format_picture("##", p.soft_cut_map_first_row) +
             " reprogrammed **");
}

}  // namespace

// Builds one block of the log. resolved_finding_count is reset here and recounted in the page
// loop, so after the call it matches the block just built.
std::string tweak_log_text(bool with_header, const std::string& date, const std::string& time) {
    MainState& m = g_main;
    LogWriter w;
    m.resolved_finding_count = 0;
    if (with_header) write_header(w, date, time);
    // The heading and, below, the total line are also kept in MainState besides being written.
    m.log_heading_text = "Tweaks applied on scan number:" + plat::number_text(m.scan_number);
    w.framed(m.log_heading_text, true);
    write_preprocessing_notes(w);
    const int total = shown_findings();
    // A masked finding keeps its place and number in its page's list but is
    // told apart, and only applied tweaks count in the total: the log is a
    // record of what was done to the file. resolved_finding_count still counts
    // every finding dealt with.
    int applied = 0;
    // Only pages 1 to 15 are listed, so findings on page 16, the notes page a scan can reach,
    // never appear in the log.
    for (int k = 1; k <= 15; ++k) {
        m.log_page_heading_pending = true;
        m.log_page_name = report_page_name(k);
        m.log_page_tweak_count = 0;
        m.report_page_fault_count = 0;
        // Each page walks the whole shown list, so its entries keep the list's order and are
        // numbered from 1 within the page. Open findings are skipped.
        for (int j = 0; j < total; ++j) {
            const Finding& f = g_findings.findings[size_t(j)];
            if (f.page != k || f.status == FindingOpen) continue;
            // The page heading is written on the page's first finding that has been dealt with, so
            // pages with none stay out of the log.
            if (m.log_page_heading_pending) {
                w.framed(m.log_page_name, true);
                m.log_page_heading_pending = false;
            }
            m.log_page_tweak_count += 1;
            m.resolved_finding_count += 1;
            const bool masked = f.status == FindingMasked;
            if (!masked) applied += 1;
            w.line("(" + bare(m.log_page_tweak_count) + ") " + (masked ? "Masked, not applied: " : "") + f.tweak_text);
        }
        // A blank line closes a page only when its heading was written.
        if (!m.log_page_heading_pending) w.line("\r");
    }
    // Example: three applied findings and one masked one print "...: 3", while
    // resolved_finding_count ends at 4.
    m.log_total_line = "Total number of applied tweaks on this scan: " + bare(applied);
    w.framed(m.log_total_line, false);
    w.line("\r");
    return w.text;
}

// No block is due before the first finished scan (scan_number 0). Date and time are read when the
// block is built, not when it is written.
TweakLogBlock build_tweak_log_block() {
    TweakLogBlock block;
    if (g_main.scan_number < 1) return block;
    block.due = true;
    // fresh means the log has not yet been started for the loaded file, and only a fresh block
    // carries the header.
    block.fresh = !g_main.tweak_log_started;
    block.text = tweak_log_text(block.fresh, plat::date_text(), plat::time_text());
    return block;
}

void write_tweak_log_block(const TweakLogBlock& block) {
    if (!block.due) return;
    // The ErrorStep marks the tweak log as the place of any error raised while it is alive.
    plat::ErrorStep step(kLocTweakLog);
    std::string bytes;
    // A log larger than the blocks of any session is not read: the block
    // starts it again, as it would a log that is gone.
    if (!block.fresh && plat::file_exists(kTweakLogName))
        plat::read_file_capped(kTweakLogName, kMaxTweakLogBytes, bytes);
    // A fresh block skips the read, so an existing Logfile.txt is replaced by the header and this
    // block rather than extended.
    bytes += block.text;
    int e = 0;
    // The whole log, old bytes plus the new block, goes back in one atomic write; on failure the
    // errno is turned into the program's error code.
    if (!plat::write_file_atomic(kTweakLogName, bytes, &e)) plat::raise_error(plat::error_code_from_errno(e));
    // The flag is set after the write, so the next block for this file skips the header and is
    // appended.
    g_main.tweak_log_started = true;
}

void write_tweak_log() { write_tweak_log_block(build_tweak_log_block()); }
