// platform/cpu.h -- the one probe of the machine's vector units. Every vector routine of the
// project (the collision rows, the transparent put, Scale2x, the palette lookup) has a plain
// C++ form that every build has, and wider forms that the build compiles where the compiler
// targets them; which one runs is chosen here, once, and the tests and benchmarks may narrow it.
// Every form gives the same bytes. Building with -DKESTREL_SIMD=OFF keeps the plain forms only.
#pragma once

// The forms this build compiles. x86-64 always has SSE2; AVX2 and AVX-512 (with its byte
// permutes) are compiled beside it and chosen at run time. In the browser (-msse2 -msimd128)
// the SSE2 code is WebAssembly's 128-bit vectors, through Emscripten's headers, and Scale2x
// has a form of its own in those vectors.
#if !defined(KESTREL_SIMD) || KESTREL_SIMD
#if defined(__x86_64__) || defined(_M_X64)
#define KESTREL_SSE2 1
#define KESTREL_AVX2 1
#define KESTREL_AVX512 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
#define KESTREL_SSE2 1
#define KESTREL_WASM128 1
#endif
#endif

namespace platform::cpu {

// The widths of the forms, narrowest first: each routine runs its widest form that is at most
// the one in use (a routine without a 256-bit form runs its 128-bit one there, one without a
// 512-bit form its 256-bit one).
enum class Form { PLAIN = 0, V128 = 1, V256 = 2, V512 = 3 };

// The widest form this build and this machine can run: V512 where AVX-512 is compiled and the
// processor and system have its foundation, byte and word, and byte-permute parts (F, BW,
// VBMI), V256 where AVX2 is, V128 where SSE2 (or the browser's vectors) is compiled, else PLAIN.
Form best();

namespace detail {
extern Form in_use;
}
// The widest form the routines use now: best(), unless narrowed by use().
inline Form in_use() { return detail::in_use; }
// The routines use at most `widest` from now on (never more than best()); returns the form
// now in use. For the tests that compare every form with the plain one, and the benchmarks.
Form use(Form widest);

// "plain", "sse2" (or "wasm128" in the browser), "avx2", "avx512".
const char* name(Form form);

}  // namespace platform::cpu
