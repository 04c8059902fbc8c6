#include "tools/headless/state.h"

#include <cinttypes>
#include <cstdio>

#include "src/main.h"

namespace headless {
namespace {

class Json {
public:
    explicit Json(std::string& out) : out_(out) { out_.clear(); }
    void open(const char* key = nullptr) { begin(key); out_ += '{'; first_ = true; }
    void close() { out_ += '}'; first_ = false; }
    void open_array(const char* key) { begin(key); out_ += '['; first_ = true; }
    void close_array() { out_ += ']'; first_ = false; }
    void field(const char* key, long long v) {
        begin(key);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", v);
        out_ += buf;
    }
    void field(const char* key, int v) { field(key, static_cast<long long>(v)); }
    void field(const char* key, long v) { field(key, static_cast<long long>(v)); }
    // %.9g reads back as the same float32.
    void field(const char* key, float v) {
        begin(key);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        out_ += buf;
    }
private:
    void begin(const char* key) {
        if (!first_) out_ += ',';
        first_ = false;
        if (key) {
            out_ += '"';
            out_ += key;
            out_ += "\":";
        }
    }
    std::string& out_;
    bool first_ = true;
};

} // namespace

void state_line(long frame, const GAMETYPE& game, std::string& out) {
    Json j(out);
    j.open();
    j.field("frame", frame);
    j.field("score", game.SCORE);
    j.field("fps", game.FPS);

    const LEVELTYPE& L = game.LEVEL;
    j.open("level");
    j.field("camera_x", L.M_CAMERAX);
    j.field("bas_tilex", L.M_BAS_TILEX);
    j.field("bas_xoffs", L.M_BAS_XOFFS);
    j.field("par_tilex", L.M_PAR_TILEX);
    j.field("par_xoffs", L.M_PAR_XOFFS);
    j.field("for_camx", L.M_FOR_CAMX);
    j.field("for_tilex", L.M_FOR_TILEX);
    j.field("for_xoffs", L.M_FOR_XOFFS);
    j.field("stopped", L.M_STOPPED);
    j.close();

    const SHIPTYPE& S = game.SHIP;
    j.open("ship");
    j.field("x", S.M_X);
    j.field("y", S.M_Y);
    j.field("xv", S.M_XV);
    j.field("yv", S.M_YV);
    j.field("energy", S.M_ENERGY);
    j.field("active", S.M_ACTIVE);
    j.field("counter", S.M_COUNTER);
    j.field("draw_mode", S.M_DRAW_MODE);
    j.field("control_mode", S.M_CONTROL_MODE);
    j.field("frame", S.M_FRAME);
    j.close();

    j.open_array("options");
    for (int i = 0; i < 2; ++i) {
        const OPTIONTYPE& O = S.PS_OPTIONS[i];
        j.open();
        j.field("x", O.M_X);
        j.field("y", O.M_Y);
        j.field("angle", O.M_ANGLE);
        j.field("frame", O.M_FRAME);
        j.close();
    }
    j.close_array();

    j.open_array("shots");
    for (int i = 0; i < 48; ++i) {
        const SHOTTYPE& T = S.PS_SHOTS[i];
        if (T.M_ACTIVE == 0) continue;
        j.open();
        j.field("slot", i);
        j.field("x", T.M_X);
        j.field("y", T.M_Y);
        j.field("image", T.M_START_FRAME + T.M_FRAME);
        j.close();
    }
    j.close_array();
    j.close();
}

} // namespace headless
