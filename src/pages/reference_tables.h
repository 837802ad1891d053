// The engineering reference tables the settings pages compare a data file
// against. They hold their values from every restart on; the pages only read
// them (for a stock ignition the electronic ignition page uses its own dwell
// references in place of the tables' type-0 entries, without writing them).
#pragma once
#include <array>
#include <string>

struct PageReferenceTables {
    // Least leading advance of the starting cells, (P, N); only P 8..10, N 0..2 set.
    std::array<std::array<float, 11>, 11> ref_table_j = [] {
        std::array<std::array<float, 11>, 11> t{};
        t[8] = {9, 11, 12};
        t[9] = {9, 10, 11};
        t[10] = {9, 9, 10};
        return t;
    }();
    // Least leading advance of the deceleration cells by RPM cell N.
    std::array<float, 11> decel_min_igl = {0, 0, 0, 0, 31, 32, 32, 33, 35, 37, 0};
    // Reference cranking pulses (coolant row, column 0 stock intake / 1 modified).
    std::array<std::array<float, 2>, 6> ref_table_i = {{{12, 12},
                                                         {17.3f, 17.3f},
                                                         {32, 40},
                                                         {59, 63},
                                                         {87.2f, 87.2f},
                                                         {104.2f, 104.2f}}};
    std::array<float, 6> coolant_temp_points = {80, 50, 30, 10, -10, -30};
    std::array<float, 6> ref_table_f = {1, 1.078125f, 1.203125f, 1.40625f, 1.703125f, 2.03125f};
    std::array<float, 6> ref_table_g = {1, 1.15625f, 1.234375f, 1.453125f, 1.75f, 2.078125f};
    // Reference air-temperature factors (column 1..3, coolant row).
    std::array<std::array<float, 6>, 4> ref_table_h = {{{},
                                                         {0.957f, 0.977f, 1.012f, 1.055f, 1.102f, 1.148f},
                                                         {0.945f, 0.965f, 1.012f, 1.086f, 1.164f, 1.254f},
                                                         {0.922f, 0.957f, 1.012f, 1.078f, 1.156f, 1.223f}}};
    std::array<float, 5> ref_table_a = {32, 32, 25.5f, 22, 12};
    std::array<float, 6> ref_sensor_volts = {4.492f, 3.984f, 3.496f, 2.988f, 1.504f, 0.508f};
    std::array<float, 6> ref_table_e = {11, 11, 10, 9, 7, 0};
    // Default dwell tables by ignition type: angles (type, RPM row), factors (voltage row, type).
    std::array<std::array<float, 6>, 4> default_igl_dwell_angle = {{{123, 114, 74, 37, 18, 9},
                                                                     {150, 136, 102, 48, 24, 12},
                                                                     {123, 116, 80, 40, 20, 9},
                                                                     {123, 118, 86, 43, 21, 10}}};
    std::array<std::array<float, 6>, 4> default_igt_dwell_angle = {{{123, 120, 75, 37, 18, 9},
                                                                     {240, 192, 96, 48, 24, 12},
                                                                     {123, 120, 76, 38, 19, 9},
                                                                     {123, 120, 76, 38, 19, 9}}};
    std::array<std::array<float, 4>, 6> default_dwell_factor = {{{82.81f, 82.81f, 82.81f, 82.81f},
                                                                  {100, 100, 100, 100},
                                                                  {126.56f, 120.31f, 128.13f, 126.56f},
                                                                  {165.63f, 150, 175, 176.56f},
                                                                  {204.69f, 173.44f, 203.13f, 218.75f},
                                                                  {276.56f, 209.38f, 240.63f, 240.63f}}};
    std::array<float, 6> dwell_rpm_axis = {10000, 8000, 4000, 2000, 1000, 480};
    std::array<float, 6> dwell_voltage_axis = {16, 14, 12, 10, 9, 8};
    std::array<float, 6> lag_voltage_axis = {16, 14, 12, 10, 8, 6};
    // Hand-controller pages whose access can be locked, 1..10.
    std::array<std::string, 11> terminal_page_names = {
        "",           "1:  IGL Map",  "2:  IGT Map",    "3:  Inj Map",    "4:  PIM Volt",
        "5:  Injector", "6:  Boost",  "7:  Accelerate", "8:  IGL/T,FI", "9:  Water Temp",
        "10: Rev/Idle"};
};
