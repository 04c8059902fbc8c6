// A lack of memory while a file is loaded: every loader reports it as the one-line data error
// that names the file, never as a bare std::bad_alloc. The allocation that fails is picked by
// its exact size, so no other allocation of the test is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "src/IMAGE.h"
#include "support/bmp_fixture.h"

// ---- refusal on demand ---------------------------------------------------------------------
// Every form of new and delete goes through malloc and free here, so that the replacement of
// the throwing forms cannot pair with another runtime's delete.
namespace {
std::size_t g_refuse_size = 0;  // an allocation of exactly this many bytes fails; 0: none
void* take(std::size_t size) {
    if (g_refuse_size != 0 && size == g_refuse_size) return nullptr;
    return std::malloc(size ? size : 1);
}
} // namespace
void* operator new(std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using bmp_fixture::ScratchDir;

struct Refusal {
    explicit Refusal(std::size_t size) { g_refuse_size = size; }
    ~Refusal() { g_refuse_size = 0; }
};

// Runs `load` with allocations of `size` bytes refused: it must end in a DataError naming
// `file` and saying what was short.
void expect_named(const std::function<void()>& load, std::size_t size, const std::string& file) {
    SCOPED_TRACE(file + ", " + std::to_string(size) + " bytes refused");
    Refusal refusal(size);
    try {
        load();
        ADD_FAILURE() << "the load went on";
    } catch (const platform::DataError& e) {
        g_refuse_size = 0;
        EXPECT_EQ(std::string(e.what()), file + ": there is not the memory to load it");
    } catch (const std::bad_alloc&) {
        g_refuse_size = 0;
        ADD_FAILURE() << "std::bad_alloc escaped without the name of " << file;
    }
}

std::vector<std::uint8_t> pixels(int w, int h) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return p;
}

TEST(LackOfMemory, TextFilesAndKeyScriptsNameTheFile) {
    ScratchDir dir("memory");
    std::string text;
    for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + " up\n";
    const std::string keys = dir.write("long.keys", text);
    expect_named([&] { platform::KeyScript::load(keys); }, text.size() + 1, keys);  // the text itself
    expect_named([&] { platform::read_file(keys); }, text.size() + 1, keys);
    platform::TextReader reader;
    expect_named([&] { reader.open(keys); }, text.size() + 1, keys);
}

TEST(LackOfMemory, TheImageStoresBlockNamesTheFile) {
    ScratchDir dir("memory");
    platform::HeadlessSystem machine;
    platform::set_system(&machine);
    // 201 x 201 pixels: the bitmap's working image is 40405 bytes, the store's block of whole
    // words 40406, so the block alone is refused.
    bmp_fixture::Bmp bmp;
    bmp.width = bmp.height = 201;
    bmp.pixels = pixels(201, 201);
    const std::string file = dir.write("big.bmp", bmp_fixture::bytes(bmp));
    // A fresh store each time: a store that held a block keeps its room.
    auto store_of = [](const std::string& name) {
        IMAGETYPE store;
        store.M_FILENAME = name;
        return store;
    };
    expect_named([&] { store_of(file).LOAD_BMP(201, 201); }, 40406, file);
    // The tile cut's index of 100 tiles (its block fits in the room the whole bitmap had).
    expect_named([&] { store_of(file).LOAD_BMP_SET(20, 20); }, 100 * 4, file);

    // The strip loader's block of 5000 bytes, as its description asks.
    dir.write("big.txt", std::string("5000, 0\na, 0, 0, 4, 4, 0\n"));
    expect_named([&] { store_of(file).LOAD_BMP_SETL(); }, 5000, file);

    // An image file's block: a 100x100 image after the 7-byte header.
    std::vector<std::uint8_t> put = {0xFD, 0, 0, 0, 0, 0x14, 0x27, 0x21, 0x03, 100, 0};
    put.resize(7 + 10004, 9);
    const std::string images = dir.write("big.put", put);
    expect_named([&] { store_of(images).LOAD(); }, 10004, images);
    platform::set_system(nullptr);
}

} // namespace
