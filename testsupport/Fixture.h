// Shared test fixture: a clean stand-in platform for every test, with the
// session document hooked in as the global and current record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

namespace ds = TALVOR::KELM::Ds;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        StandIn::reset();
        KgOg = ds::Document::Global.object();
        KgOm = KgOg;
    }
    void TearDown() override { StandIn::reset(); }

    static int holders(const std::string& bin) {
        KsObjBin* b = StandIn::bin(bin);
        return b ? b->map_count : -1;
    }
    static bool mapped(const std::string& bin) { return StandIn::bin(bin) != nullptr; }
    /// The identity of the bin record in memory under that name (0: none);
    /// unlike its address, never that of a record freed before.
    static std::uint64_t serialOf(const std::string& bin) {
        return StandIn::serial(StandIn::bin(bin));
    }
};

/// The fields of a document record that the library may read or write, for
/// comparing records: the object manager owns the other bytes and may change
/// them at any call.
inline auto namedFields(const KsObjDoc& r) {
    return std::make_tuple(r.document, r.current_bin, r.primary_bin, r.secondary_bin, r.buffer_bin,
                           r.target_bin, r.aux_word, r.active_bin, r.buffer_status,
                           r.target_status);
}
