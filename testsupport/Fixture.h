// Shared test fixture: a clean stand-in platform for every test, with the
// session document hooked in as the global and current record.
#pragma once

#include <gtest/gtest.h>

#include <string>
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
};
