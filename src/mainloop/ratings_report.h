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
// The whole modal report: page, dials, words, key wait.
void show_analysis_report();
