// Safety and performance ratings, the count of findings dealt with, and the
// modal analysis report.
#pragma once
#include <string>

// Ratings and report.
void compute_ratings();
void count_resolved_findings();
const char* safety_rating_word(float rating);
const char* performance_rating_word(float rating);
// Row 12 of the report.
std::string report_summary_text();
// The report without its dials: panels, rows, notes, summary and captions.
void draw_report_page();
// The report with its dials and rating words: the dials' sweep shown as it
// goes (the report as it opens), or drawn at rest as the sweep leaves it.
enum class DialSweep { Animated, AtRest };
void draw_analysis_report(DialSweep sweep);
// The whole modal report: page, dials, words, key wait.
void show_analysis_report();
