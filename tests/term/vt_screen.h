#pragma once
// libvterm as the terminal under test: bytes in, a screen of cells with
// colours, the cursor and its shape out, and its own keyboard encoder.
#include <vterm.h>

#include <string>
#include <string_view>

#include "platform/pc.h"
#include "term/render.h"

class VtScreen {
  public:
    explicit VtScreen(int rows = screen_rows, int cols = screen_cols);
    ~VtScreen();
    VtScreen(const VtScreen &) = delete;
    VtScreen &operator=(const VtScreen &) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int cols);
    // The bytes libvterm's keyboard encoder sends for a key.
    std::string key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    std::string unichar(uint32_t c, VTermModifier mod = VTERM_MOD_NONE);

    VTermScreenCell cell(int row, int col) const;  // 0-based
    // One row as UTF-8, empty cells as blanks.
    std::string row_text(int row) const;
    VTermPos cursor() const;

    int rows, cols;
    bool cursor_visible = true;
    bool cursor_blink = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool altscreen = false;

  private:
    static int on_termprop(VTermProp prop, VTermValue *val, void *user);
    static void on_output(const char *bytes, size_t len, void *user);
    VTerm *vt;
    VTermScreen *screen;
    std::string output;
};

// Where libvterm's screen differs from what the PC's screen should look like
// at the given depth (rows 1 to `last_row`, cursor place and visibility);
// empty when it shows the PC exactly. Without `fg_of_blanks` the foreground
// of a blank, which shows nowhere, is not compared.
std::string differences(const VtScreen &vt, const PcState &pc, ColorDepth depth, int last_row = screen_rows,
                        bool fg_of_blanks = true);
