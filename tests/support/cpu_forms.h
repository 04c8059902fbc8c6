// Runs a check once in every vector form this machine can run (platform/cpu.h), the plain form
// first, each under a trace naming it; the routines go back to their widest form after.
#pragma once
#include <gtest/gtest.h>

#include "platform/cpu.h"

namespace fixture {

template <class Check>
void in_every_form(Check check) {
    using platform::cpu::Form;
    for (int f = 0; f <= static_cast<int>(platform::cpu::best()); ++f) {
        const Form form = platform::cpu::use(static_cast<Form>(f));
        SCOPED_TRACE(platform::cpu::name(form));
        check(form);
    }
    platform::cpu::use(platform::cpu::best());
}

}  // namespace fixture
