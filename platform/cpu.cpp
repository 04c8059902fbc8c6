// platform/cpu.cpp -- the probe: what the processor has, asked once.
#include "platform/cpu.h"

namespace platform::cpu {

namespace {
// Tests run widest first and the first match wins, so a processor with avx512f and avx512bw but no
// avx512vbmi falls through to the AVX2 test.
Form probe() {
#if defined(KESTREL_AVX2)
    __builtin_cpu_init();
#if defined(KESTREL_AVX512)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return Form::V512;
#endif
    if (__builtin_cpu_supports("avx2")) return Form::V256;
#endif
#if defined(KESTREL_SSE2)
    return Form::V128;
#else
    return Form::PLAIN;
#endif
}
}  // namespace

Form best() {
    static const Form found = probe();
    return found;
}

// Zero, that is PLAIN, until this initializer runs.
Form detail::in_use = best();

Form use(Form widest) {
    // Capped by best(), not by the current form, so a later call can widen again: after
    // use(PLAIN), use(V512) on an AVX2 machine gives V256.
    detail::in_use = widest < best() ? widest : best();
    return detail::in_use;
}

const char* name(Form form) {
    switch (form) {
    case Form::PLAIN: return "plain";
#if defined(KESTREL_WASM128)
    case Form::V128: return "wasm128";
#else
    case Form::V128: return "sse2";
#endif
    case Form::V256: return "avx2";
    case Form::V512: return "avx512";
    }
    return "plain";
}

}  // namespace platform::cpu
