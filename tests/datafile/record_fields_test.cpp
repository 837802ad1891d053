#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "datafile/record_fields.h"

namespace {

// Every record filled with one byte, decoded and encoded again: each byte a
// field row or map writes comes back as it was read. The fills are the
// extremes of every kind (a byte, a word from 0000 to FFFF, a switch byte on
// and off, the zero points of the signed numbers), so that a scale whose
// encoding does not undo its decoding, or a row at the wrong place, shows.
TEST(RecordFields, ExtremeValuesOfEveryKindComeBackAsRead) {
    for (int fill : {0x00, 0x01, 0x50, 0x7F, 0x80, 0xFE, 0xFF}) {
        SCOPED_TRACE(fill);
        const std::string pair = std::string(1, "0123456789ABCDEF"[fill >> 4]) + "0123456789ABCDEF"[fill & 15];
        DataFileState d;
        for (int slot = 1; slot <= kRecordCount; ++slot) {
            std::string r = record_id_table[size_t(slot)];
            while (int(r.size()) < record_size_table[size_t(slot)]) r += pair;
            d.data_file_records[size_t(slot)] = r;
        }
        decode_record_fields(d);
        WrittenFile w = start_written_file(d, WriterRequests{});
        encode_record_fields(d, w);

        for (const MapField& m : map_fields())
            for (int k = 0; k < m.record_count; ++k)
                EXPECT_EQ(w.records[size_t(record_slot_of(m.records[size_t(k)]))],
                          d.data_file_records[size_t(record_slot_of(m.records[size_t(k)]))])
                    << m.name;
        for (const RecordField& f : record_fields()) {
            const bool encoded = f.kind != FieldKind::Named &&
                                 std::any_of(record_builds().begin(), record_builds().end(),
                                             [&](const RecordBuild& b) { return std::string(b.id) == f.record; });
            if (!encoded || (f.kind == FieldKind::Flag && fill != 0 && fill != 255)) continue;
            const std::string& written = w.records[size_t(record_slot_of(f.record))];
            for (int n = f.offset; n < f.end(); ++n)
                EXPECT_EQ(record_byte(written, n), fill) << f.name << " byte " << n;
        }
    }
}

TEST(RecordFields, RangesAreWhatTheStoredNumbersHold) {
    struct Case {
        const char* name;
        double low, high;
    } cases[] = {
        // The constants the writer and the map pages hold maps to agree with the table.
        {"cranking_pw_ms", 0, 262.14}, {"base_fuel_map", 0, kBasePulseHigh}, {"igl_map", kAdvanceLow, kAdvanceHigh},
        {"idle_rpm_no_load", 0, 65535}, {"fan_temp", -80, 175}, {"injector_overlap", 0, 255},
        {"oil_rate_pct", 0, 199.21875}, {"special_function_on", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field_range(c.name).low, c.low) << c.name;
        EXPECT_EQ(field_range(c.name).high, c.high) << c.name;
    }
    EXPECT_THROW(field_range("no_such_value"), std::out_of_range);

    // What the record keeps of a value: rounded ties to even, held within the range.
    EXPECT_EQ(field_held_value("cranking_pw_ms", 0.25), 62.0 / 250);
    EXPECT_EQ(field_held_value("cranking_pw_ms", 300), 262.14);
    EXPECT_EQ(field_held_value("fan_temp", -100), -80);
    EXPECT_EQ(field_held_value("rev_limit_rpm", 7000.5), 7000);
}

}  // namespace
