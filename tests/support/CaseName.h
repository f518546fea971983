// The name generator for INSTANTIATE_TEST_SUITE_P over a table of cases: each row's `name` field becomes
// the test name's suffix, so a failing row is named in the output and can be filtered on.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct CaseName {
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace testsupport
