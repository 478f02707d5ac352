// The menu's drawing through the recording null device: layouts read back from the regions the
// screens push and the quads and triangles they record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "gfx/drawn_text_probe.hpp"
#include "gfx/ui_colours.hpp"
#include "keys/fake_clipboard.hpp"
#include "menu/confirm_dialog.hpp"
#include "menu/entry_screens.hpp"
#include "menu/logo.hpp"
#include "menu/menu_fixture.hpp"
#include "menu/menu_frame.hpp"

namespace qlm::app {
namespace {

using testing::FilledRect;
using testing::MenuBench;

constexpr uint32_t kFace = 0xFFE27A;  // the logo's two top rows

// The edges of a group of rectangles, in the same window pixels the screens draw in; y grows
// downwards, so top is the smaller value.
struct Box {
  float left, top, right, bottom;
};
// Starts from an inside-out box, so the first rectangle sets all four edges. An empty list returns
// left 1e9 and right -1e9, which makes the edge comparisons below fail when nothing of that colour
// was drawn.
Box bounds(const std::vector<FilledRect>& rects) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const FilledRect& r : rects) {
    b.left = std::min(b.left, r.x), b.top = std::min(b.top, r.y);
    b.right = std::max(b.right, r.x + r.w), b.bottom = std::max(b.bottom, r.y + r.h);
  }
  return b;
}

// The triangles' first corners, grouped by shape: draw_rounded_rect makes a fan of 24 triangles
// whose first corner is the centre.
struct Shape {
  float cx, cy, alpha;
};
// Finds shapes by red, green and blue only and hands alpha back, so one colour drawn at several
// strengths can be told apart by the caller.
std::vector<Shape> rounded_shapes(const render::Renderer& r, uint32_t colour) {
  std::vector<Shape> out;
  const auto want = render::colour_rgba(colour);
  // One shape is 24 × 3 = 72 vertices. The walk assumes the buffer holds nothing but whole fans: a
  // single extra triangle would put every later step off the centre vertex. An incomplete tail is
  // ignored.
  for (size_t i = 0; i + 72 <= r.vertices.size(); i += 72) {
    const render::Vertex& v = r.vertices[i];
    // Exact float comparison works because the wanted colour goes through colour_rgba, as the
    // drawn one is expected to.
    if (v.mul[0] == want[0] && v.mul[1] == want[1] && v.mul[2] == want[2]) out.push_back({v.pos[0], v.pos[1], v.mul[3]});
  }
  return out;
}

TEST(MenuLogo, TheTitleAtCell11IsCentredOn500) {
  MenuBench bench;
  bench.renderer->begin_frame();
  // The result is the logo's height: seven rows of letter plus the two the shadow hangs down, 9 ×
  // 11 = 99.
  EXPECT_EQ(draw_logo(*bench.renderer, 500, 40, 11), 99);
  // Ten letters of five cells and nine gaps of one: 50 + 9 = 59, with no gap after the last
  // letter.
  EXPECT_EQ(logo_width_cells("Zarnhollow"), 59);
  const Box face = bounds(bench.filled(kFace));
  // x0 = round(500 − (6 × 11 × 10 − 11) / 2) = 176; ten letters of five cells with gaps of one.
  EXPECT_EQ(face.left, 176);
  // 176 + 649 = 825. The half-pixel start of 175.5 is rounded up to 176, so the title sits half a
  // pixel right of true centre.
  EXPECT_EQ(face.right, 176 + 59 * 11);
  EXPECT_EQ(face.top, 40);
  // Shadow two cells down at 0.6, rim one cell down.
  const auto shadow = bench.filled(0x08060F);
  ASSERT_FALSE(shadow.empty());
  EXPECT_EQ(bounds(shadow).top, 40 + 22);
  EXPECT_FLOAT_EQ(shadow[0].alpha, 0.6f);
  // Letters are seven cells high, 77 pixels, so the rim's lowest edge is one cell below the face's
  // at 40 + 77.
  EXPECT_EQ(bounds(bench.filled(0xC2410C)).bottom, 40 + 11 + 77);
  // The first letter's top row is five cells of Z.
  const auto cells = bench.filled(kFace);
  // Each cell is its own rectangle. The bound 176 + 55 ends the first letter; the second starts a
  // gap later, at 242, and cannot be counted.
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const FilledRect& r) { return r.y == 40 && r.x < 176 + 55; }),
            5);
  // A cell below 1 draws at 1.
  bench.renderer->begin_frame();
  // With the cell held at 1, the height is nine rows of one pixel instead of 1.8.
  EXPECT_EQ(draw_logo(*bench.renderer, 0, 0, 0.2f), 9);
}

TEST(MenuLayout, SignInPanelAndLogoBlockBySize) {
  struct Case {
    float w, h;
    float px, py;          // the panel's corner
    float logo_x, logo_top;  // the logo block's centre and top
    float cell;
  };
  const Case cases[] = {
      {1000, 720, 596, 150, 298, 216, 9},      // wide: the form on the right, the logo left of it
      {800, 720, 248, 356, 400, 72, 8},        // not wide: the logo above the form
      {1920, 1080, 1231.8f, 225, 615.9f, 324, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    MenuBench bench;
    bench.menu.screen = Screen::SignIn;
    bench.draw(c.w, c.h);
    // Offsets inside the panel are written at scale 1 and multiplied by s, so one set of numbers
    // serves all three window sizes.
    const float s = menu_scale(c.w, c.h);

    const FormPanel panel = form_panel(c.w, c.h, s, kSignInPanelHeight);
    EXPECT_NEAR(panel.x, c.px, 1e-3);
    EXPECT_NEAR(panel.y, c.py, 1e-3);
    const MenuHitRegion& email = bench.field_region(0);
    EXPECT_NEAR(email.x, c.px + 28 * s, 1e-3);
    // The field box starts 20 below its row, and rows are 72 apart: 96 + 20 = 116 for the email,
    // 188 for the password.
    EXPECT_NEAR(email.y, c.py + 116 * s, 1e-3);
    EXPECT_NEAR(email.w, 324 * s, 1e-3);
    EXPECT_NEAR(bench.field_region(1).y, c.py + 188 * s, 1e-3);
    const MenuHitRegion& submit = bench.region(MenuAction::SubmitSignIn);
    // 96 is the top of the first field row, 144 the two rows of 72, and 40 the space kept between
    // them and the button. In the 1000 × 720 case that gives 150 + 280 = 430.
    EXPECT_NEAR(submit.y, c.py + 96 * s + 144 * s + 40 * s, 1e-3);
    EXPECT_NEAR(bench.region(MenuAction::OpenMainMenu).x, 16 * s, 1e-4);

    const auto place = logo_placement(Screen::SignIn, c.w, c.h, s);
    // Placement is optional, so the test has to stop here before the dereferences below if there
    // is none.
    ASSERT_TRUE(place);
    // In the wide cases the logo is centred in the space left of the panel: 596 / 2 = 298 and
    // 1231.8 / 2 = 615.9. In the 800 case it is centred on the window.
    EXPECT_NEAR(place->centre_x, c.logo_x, 1e-3);
    EXPECT_NEAR(place->top, c.logo_top, 1e-3);
    const Box face = bounds(bench.filled(kFace));
    EXPECT_NEAR(face.top, c.logo_top, 1e-3);
    // Exact equality holds because the cells are whole pixels and the left edge is rounded to one:
    // 59 × 9 = 531 in the first case.
    EXPECT_EQ(face.right - face.left, 59 * c.cell);
    // 60 × cell − cell is the ten letter steps less the last gap. For the first case 298 − 265.5 =
    // 32.5, which std::round takes away from zero to 33.
    EXPECT_EQ(face.left, std::round(c.logo_x - (60 * c.cell - c.cell) / 2));
  }
}

TEST(MenuLayout, TheRegisterFormFollowsItsFields) {
  MenuBench bench;
  bench.menu.screen = Screen::Register;
  bench.draw(1000, 720);
  const FormPanel panel = form_panel(1000, 720, 1, kRegisterPanelHeight);
  EXPECT_EQ(panel.y, 100);
  // Name, email, password, confirm: 72 apart from py + 66.
  const size_t order[] = {2, 0, 1, 3};
  // The boxes start at 186, 258, 330 and 402.
  for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(bench.field_region(order[k]).y, 100 + 66 + 72 * k + 20);
  // Four rows of 72 end at 454 and the button follows 4 lower, at 458; the sign-in form leaves 40
  // there.
  EXPECT_FLOAT_EQ(bench.region(MenuAction::SubmitRegister).y, 100 + 66 + 4 * 72 + 4);
  EXPECT_EQ(bench.region(MenuAction::OpenSignIn).y, 100 + 484);
  EXPECT_TRUE(bench.regions(MenuAction::ToggleRememberMe).empty());
}

TEST(MenuTextField, TheNameSaysWhatIsWrongWithItAsItIsTyped) {
  struct Case {
    const char* typed;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {" Rowan ", std::nullopt},
      {"Abcdefghij", std::nullopt},
      {"Abcdefghijk", "11 letters: names have up to 10"},
      {"Ro wan", "Letters A to Z only, no spaces"},
      {"Rowan1", "Letters A to Z only, no spaces"},
  };
  // Spaces around the name are not held against it, but one inside it is. Ten letters is the last
  // accepted length, and an empty field draws no complaint, so an untouched form stays quiet.
  for (const Case& c : cases) EXPECT_EQ(register_name_note(c.typed), c.note) << c.typed;
}

// A 5,000-letter paste into the register form's name: the field says at once what is wrong, and
// the form's message, once there is one, stays inside its card.
TEST(MenuLayout, TheRegisterFormSaysWhatIsWrongInsideItsCard) {
  MenuBench bench;
  bench.menu.screen = Screen::Register;
  testing::FakeClipboard fake;
  Clipboard clipboard = fake.ops();
  fake.content = std::u16string(5000, u'a');
  TextEdit& name = bench.menu.fields[MenuState::kName];
  // Pastes through the key handler rather than assigning the text, so that the field's own limit
  // does the cutting.
  name.handle_key(key::KeyV, std::nullopt, true, false, clipboard);
  EXPECT_EQ(name.text.size(), 128u);
  bench.draw(1000, 720);
  // A copy of the drawn glyphs, so the search below looks at this frame whatever the renderer
  // records afterwards.
  std::vector<render::Instance> frame(bench.renderer->instances.begin(), bench.renderer->instances.end());
  UiCtx ui = bench.ui();
  // The count in the message is of the text kept after the cut, 128, not of the 5,000 letters
  // pasted.
  EXPECT_TRUE(testing::frame_shows(ui, frame, "128 letters: names have up to 10", 12, 0, ui_colour::kError));

  // The same clipboard goes into the email field, where the rules about letters in a name do not
  // apply and the cut itself is what there is to report.
  bench.menu.fields[MenuState::kEmail].handle_key(key::KeyV, std::nullopt, true, false, clipboard);
  bench.draw(1000, 720);
  frame.assign(bench.renderer->instances.begin(), bench.renderer->instances.end());
  EXPECT_TRUE(testing::frame_shows(ui, frame, "Cut at 128 characters", 12, 0, ui_colour::kError))
      << "a paste cut at the limit says so";

  bench.menu.notice = "Names are up to 10 letters, A to Z, with no spaces.";
  bench.menu.notice_is_error = true;
  bench.draw(1000, 720);
  const render::Renderer& r = *bench.renderer;
  float card_bottom = 0;
  // The lowest vertex of the whole frame stands in for the card's bottom edge. This holds only
  // while no other triangles are drawn below the card.
  for (const render::Vertex& v : r.vertices) card_bottom = std::max(card_bottom, v.pos[1]);
  float text_bottom = 0;
  const auto notice_colour = render::colour_rgba(toward_white(ui_colour::kError, 0.35f));
  for (const render::Instance& i : r.instances) {
    // The notice's glyphs are picked out by their lightened error colour, alpha ignored, and the
    // lowest glyph bottom is its origin plus its vertical axis. The plain kError of the field
    // notes differs, so those are not counted.
    if (std::equal(notice_colour.begin(), notice_colour.begin() + 3, i.mul.begin()))
      text_bottom = std::max(text_bottom, i.origin[1] + i.axes[3]);
  }
  const FormPanel panel = form_panel(1000, 720, 1, kRegisterPanelHeight);
  // If no glyph matched, text_bottom would still be 0 and this would fail, so a notice that is not
  // drawn cannot pass.
  EXPECT_GT(text_bottom, panel.y + kRegisterPanelHeight) << "the message is below the form's link";
  EXPECT_GT(card_bottom, text_bottom + 8) << "and the card reaches below it";
}

TEST(MenuLayout, MainMenuRowsBySignInState) {
  using A = MenuAction;
  // Lists the regions in the order they were pushed, so the comparisons below fix the order and
  // the number of buttons as well as which are there.
  auto actions = [](const MenuBench& bench) {
    std::vector<A> out;
    for (const MenuHitRegion& r : bench.menu.hit_regions) out.push_back(r.action);
    return out;
  };
  MenuBench bench;
  bench.draw(1000, 720);
  EXPECT_EQ(actions(bench), (std::vector<A>{A::Play, A::OpenSignIn, A::OpenRegister, A::ShowOptions,
                                            A::ShowChangelog, A::QuitGame}));
  // T = 86.4, the logo 99 high, the account line at 241.4 and Play 1.6 × 14 + 6 below it.
  const MenuHitRegion& play = bench.region(A::Play);
  EXPECT_NEAR(play.x, 340, 1e-4);
  EXPECT_NEAR(play.y, 269.8, 1e-3);
  EXPECT_NEAR(play.h, 52, 1e-4);
  EXPECT_NEAR(bench.region(A::OpenRegister).x, 340 + 166, 1e-4);
  // Quit is in the fourth row: 269.8 + 64 + 58 + 58 = 449.8. The four buttons between it and Play
  // therefore share two rows.
  EXPECT_NEAR(bench.region(A::QuitGame).y, 269.8 + 64 + 58 + 58, 1e-3);
  EXPECT_EQ(bounds(bench.filled(kFace)).left, 176);  // cell 11 centred on 500

  // A present char_list means signed in. With guest set the account buttons remain, but
  // registering now comes before signing in.
  bench.menu.char_list.emplace();
  bench.menu.char_list->account_name = "Ada";
  bench.menu.guest = true;
  bench.draw(1000, 720);
  EXPECT_EQ(actions(bench), (std::vector<A>{A::Play, A::OpenRegister, A::OpenSignIn, A::ShowOptions,
                                            A::ShowChangelog, A::QuitGame}));
  bench.menu.guest = false;
  bench.menu.version_label = "v1.2.8 (test)  ·  Changelog";
  bench.draw(1000, 720);
  // A full account gets one log-out button in place of the pair. The version label opens the
  // changelog too, so that action appears twice, and the label is reached as the last region
  // rather than by its action.
  EXPECT_EQ(actions(bench), (std::vector<A>{A::Play, A::SubmitLogOut, A::ShowOptions, A::ShowChangelog, A::QuitGame,
                                            A::ShowChangelog}));
  EXPECT_FLOAT_EQ(bench.region(A::SubmitLogOut).w, 320);
  // The version label sits 14 from the right edge at H − 1.7 × 12.
  const MenuHitRegion& label = bench.menu.hit_regions.back();
  EXPECT_NEAR(label.x + label.w, 1000 - 14, 1e-3);
  EXPECT_FLOAT_EQ(label.y, 720 - 1.7f * 12);
  EXPECT_FLOAT_EQ(label.h, 1.3f * 12);
}

TEST(MenuLayout, BusySpinnerLightsOneDotPer90Ms) {
  // The lit dot is now / 90 modulo ten dots: 935 gives 10, which wraps to 0, and 1000 gives 11,
  // which wraps to 1.
  EXPECT_EQ(spinner_lit_dot(935), 0u);
  EXPECT_EQ(spinner_lit_dot(1000), 1u);
  EXPECT_FLOAT_EQ(spinner_dot_alpha(1, 1), 1);
  EXPECT_FLOAT_EQ(spinner_dot_alpha(1, 2), 1 - 0.85f * 0.9f);  // the dot ahead is the dimmest
  // Dots fade by how many steps ago they were lit: one step costs 0.85 / 10 = 0.085, nine steps
  // 0.765.
  EXPECT_FLOAT_EQ(spinner_dot_alpha(1, 0), 1 - 0.085f);

  for (const uint32_t now : {935u, 1000u}) {
    SCOPED_TRACE(now);
    MenuBench bench;
    bench.menu.screen = Screen::Busy;
    bench.menu.busy_text = "Signing in…";
    bench.menu.version_label = "v1";
    bench.draw(1000, 720, 0, 0, now);
    EXPECT_TRUE(bench.menu.hit_regions.empty());  // no back button, no version label
    const auto dots = rounded_shapes(*bench.renderer, 0xFF7A3D);
    ASSERT_EQ(dots.size(), 10u);
    // Only the lit dot has an alpha of exactly 1, and its position in drawing order is its index
    // on the ring.
    const auto lit = std::find_if(dots.begin(), dots.end(), [](const Shape& d) { return d.alpha == 1; });
    ASSERT_NE(lit, dots.end());
    const auto k = static_cast<float>(lit - dots.begin());
    EXPECT_EQ(k, now == 935 ? 0 : 1);
    // Dot 0 is at the top of the ring, hence the quarter turn back. As y grows downwards, rising k
    // goes clockwise: dot 0 is at (500, 514.8), dot 1 near (510.6, 518.2).
    const float angle = k / 10 * 2 * std::numbers::pi_v<float> - std::numbers::pi_v<float> / 2;
    EXPECT_NEAR(lit->cx, 500 + 18 * std::cos(angle), 1e-3);
    EXPECT_NEAR(lit->cy, 0.74f * 720 + 18 * std::sin(angle), 1e-3);
  }
}

TEST(MenuFrameOrder, OverlaysByScreen) {
  // Returns the strength of the dark layer laid over the whole window, or nothing when a screen
  // has none. Matching the full 640 × 480 size leaves out smaller rectangles of the same colour.
  auto overlay = [](Screen screen) -> std::optional<float> {
    MenuBench bench;
    bench.menu.screen = screen;
    bench.draw(640, 480);
    const auto night = bench.filled(0x0C0915);
    for (size_t i = 1; i < night.size(); ++i) {  // the first is the backdrop's own
      if (night[i].w == 640 && night[i].h == 480) return night[i].alpha;
    }
    return std::nullopt;
  };
  EXPECT_FALSE(overlay(Screen::MainMenu));
  EXPECT_FALSE(overlay(Screen::Busy));
  // value_or(0) turns a missing overlay into a failed comparison instead of a read of an empty
  // optional.
  EXPECT_FLOAT_EQ(overlay(Screen::CharSelect).value_or(0), 0.4f);
  EXPECT_FLOAT_EQ(overlay(Screen::Servers).value_or(0), 0.4f);
  EXPECT_FLOAT_EQ(overlay(Screen::Memorial).value_or(0), 0.6f);
}

TEST(MenuTextField, PlaceholderCaretAndBullets) {
  MenuBench bench;
  bench.menu.screen = Screen::SignIn;
  bench.menu.focused_field = 0;
  bench.draw(1000, 720, -1, -1, 0);
  // The focused empty email field: one caret slot at x + 12; the password shows its placeholder.
  ASSERT_EQ(bench.menu.field_layouts.size(), 1u);
  const FieldGlyphLayout& email = bench.menu.field_layouts[0];
  EXPECT_EQ(email.field, 0u);
  ASSERT_EQ(email.positions.size(), 1u);
  EXPECT_FLOAT_EQ(email.positions[0], bench.field_region(0).x + 12);

  bench.menu.set_field(1, "hunter2");
  bench.menu.fields[1].caret = 5;
  bench.draw(1000, 720);
  ASSERT_EQ(bench.menu.field_layouts.size(), 2u);
  const FieldGlyphLayout& password = bench.menu.field_layouts[1];
  // Seven characters make eight slots: one before each and one after the last.
  ASSERT_EQ(password.positions.size(), 8u);
  UiCtx ui = bench.ui();
  const float bullet = menu_text_width(ui, "\u2022", 16, 0);
  // Even steps of one bullet's width show that the caret map is measured on the dots and not on
  // the letters behind them, which would give away their widths.
  for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(password.positions[k], password.positions[0] + bullet * k, 1e-3);
  // Guards the check above: if a bullet were as wide as a letter, it could not tell the two apart.
  EXPECT_NE(bullet, menu_text_width(ui, "h", 16, 0));
}

TEST(MenuTextField, TheCaretBlinksEvery530Ms) {
  // Counts the rounded shapes in the caret's colour, using a new bench each time so that no state
  // carries over between clock values.
  auto caret_quads = [](uint32_t now, size_t focused) {
    MenuBench bench;
    bench.menu.screen = Screen::SignIn;
    bench.menu.set_field(0, "ada");
    bench.menu.focused_field = focused;
    bench.draw(1000, 720, -1, -1, now);
    return rounded_shapes(*bench.renderer, 0xF1ECFF).size();
  };
  EXPECT_EQ(caret_quads(0, 0), 1u);
  EXPECT_EQ(caret_quads(529, 0), 1u);
  // Shown while now / 530 is even: 0 to 529 on, 530 to 1059 off, on again at 1060.
  EXPECT_EQ(caret_quads(530, 0), 0u);
  EXPECT_EQ(caret_quads(1060, 0), 1u);
  EXPECT_EQ(caret_quads(0, 3), 0u);  // focus on no shown field: no caret
}

TEST(MenuTextField, ALongTextScrollsWithTheCaret) {
  MenuBench bench;
  bench.menu.screen = Screen::SignIn;
  bench.menu.focused_field = 0;
  bench.menu.set_field(0, "a.very.long.address.that.does.not.fit@example.com");
  bench.draw(1000, 720);
  // Copied rather than referenced, because the second draw below rebuilds hit_regions.
  const MenuHitRegion box = bench.field_region(0);
  // The text area is the box less 12 on each side: 324 − 24 = 300 at this scale.
  const float v = box.x + 12, room = box.w - 24;
  {
    const FieldGlyphLayout& layout = bench.menu.field_layouts.at(0);
    EXPECT_GT(layout.first, 0u);
    // The text has 49 characters. The slot after the last one is part of the map, so first plus
    // the number of characters shown must reach 49.
    EXPECT_EQ(layout.first + layout.positions.size() - 1, 49u);  // runs to the caret at the end
    EXPECT_LE(layout.positions.back(), v + room);
    EXPECT_FLOAT_EQ(layout.positions.front(), v);
  }
  bench.menu.fields[0].caret = 0;
  bench.menu.fields[0].anchor = 45;  // a selection beyond the shown run: highlighted where shown
  bench.draw(1000, 720);
  const FieldGlyphLayout& layout = bench.menu.field_layouts.at(0);
  EXPECT_EQ(layout.first, 0u);
  EXPECT_LT(layout.positions.size() - 1, 45u);
  std::vector<Shape> highlight;
  // The highlight shares its colour with other shapes, so its alpha of 0.35 is what singles it
  // out.
  for (const Shape& shape : rounded_shapes(*bench.renderer, 0xFF7A3D))
    if (std::abs(shape.alpha - 0.35f) < 1e-6f) highlight.push_back(shape);
  ASSERT_EQ(highlight.size(), 1u);
  // A centre halfway between the text's start and the last shown slot means the highlight stops at
  // the end of the visible run and not at character 45.
  EXPECT_NEAR(highlight[0].cx, (v + layout.positions.back()) / 2, 1e-2);
}

TEST(MenuPromptLink, OnlyTheLinkIsClickableAndItsLeftEdgeCounts) {
  // Draws the link with the pointer at the given place and reports whether any glyph took the
  // hover colour. The region is copied out because the bench ends with the call.
  auto link_lit = [](double px, double py, MenuHitRegion* region) {
    MenuBench bench;
    bench.renderer->begin_frame();
    UiCtx ui = bench.ui();
    draw_prompt_link(bench.menu, ui, region_for(MenuAction::OpenRegister, {}), 500, 100, "New here?  ",
                     "Create an account", 14, px, py);
    if (region) *region = bench.menu.hit_regions.at(0);
    const auto hover = render::colour_rgba(0xFFA36B);
    return std::any_of(bench.renderer->instances.begin(), bench.renderer->instances.end(),
                       [&](const render::Instance& i) { return i.mul == hover; });
  };
  MenuHitRegion link;
  // The first call keeps the pointer outside the window and only fetches the region, from which
  // the later pointer positions are worked out.
  EXPECT_FALSE(link_lit(-1, -1, &link));
  EXPECT_EQ(link.action, MenuAction::OpenRegister);
  EXPECT_FLOAT_EQ(link.y, 100);
  EXPECT_FLOAT_EQ(link.h, 1.3f * 14);
  EXPECT_GT(link.x, 500 - link.w);  // the prompt lies left of it
  EXPECT_TRUE(link_lit(link.x, 100, nullptr));
  // The right edge is outside, as in MenuHitRegion::contains, so two regions side by side never
  // both take a click.
  EXPECT_FALSE(link_lit(link.x + link.w, 100, nullptr));
  // The link ends at 100 + 18.2 = 118.2, so 119 is just below it.
  EXPECT_FALSE(link_lit(link.x + 1, 119, nullptr));
}

TEST(MenuNoticeBox, WordsAndCharacterBreaks) {
  // A made-up measure of 10 per character, so a room of 35 holds three characters and the expected
  // breaks do not depend on a font.
  const auto ten_each = [](std::string_view text) { return 10.0f * static_cast<float>(text.size()); };
  using Lines = std::vector<std::string>;
  // Runs of spaces and line breaks count as one space, so a notice cannot force its own lines.
  EXPECT_EQ(break_notice_lines("ab\n\n  cd", 100, ten_each), (Lines{"ab cd"}));
  EXPECT_EQ(break_notice_lines("abcdefgh", 35, ten_each), (Lines{"abc", "def", "gh"}));
  // A word too long for a line starts on a new one and is cut into threes. The z cannot join the
  // remainder, as "gh z" would need 40.
  EXPECT_EQ(break_notice_lines("xy abcdefgh z", 35, ten_each), (Lines{"xy", "abc", "def", "gh", "z"}));
  EXPECT_EQ(break_notice_lines("w", 5, ten_each), (Lines{"w"}));  // one character stays alone
  EXPECT_TRUE(break_notice_lines(" \t\n ", 35, ten_each).empty());

  // Colours by kind; a notice of white space only is an empty box 24 s wide and 8 s high.
  MenuBench bench;
  bench.menu.notice = "   ";
  bench.menu.notice_is_error = true;
  bench.renderer->begin_frame();
  UiCtx ui = bench.ui();
  draw_notice_box(bench.menu, ui, 300, 50, 380, 1);
  const auto tint = rounded_shapes(*bench.renderer, 0xFF3D5A);
  ASSERT_EQ(tint.size(), 1u);
  EXPECT_FLOAT_EQ(tint[0].cx, 300);
  // The box starts 4 above the given y and, being 8 high, has its centre back at 50.
  EXPECT_FLOAT_EQ(tint[0].cy, 50 - 4 + 4);
  EXPECT_FLOAT_EQ(tint[0].alpha, 0.16f);
  // Each channel goes 35% of the way to 255 and is rounded: 0x3D is 61, and 61 + 0.35 × 194 =
  // 128.9 gives 129, or 0x81.
  EXPECT_EQ(toward_white(0xFF3D5A, 0.35f), 0xFF8194u);
  EXPECT_EQ(toward_white(0x5BE3A0, 0.35f), 0x94EDC1u);
}

TEST(MenuNoticeBox, TheKeptLinesFollowTheNoticeAndTheWidth) {
  MenuBench bench;
  bench.menu.notice_is_error = true;
  // The box's centre sinks by half a line step for each line more.
  const auto centre_y = [&](const char* notice, float width) {
    bench.menu.notice = notice;
    bench.renderer->begin_frame();
    UiCtx ui = bench.ui();
    draw_notice_box(bench.menu, ui, 300, 50, width, 1);
    const auto tint = rounded_shapes(*bench.renderer, 0xFF3D5A);
    EXPECT_EQ(tint.size(), 1u);
    return tint.empty() ? 0.0f : tint[0].cy;
  };
  const float one_line = centre_y("Wrong password.", 380);
  EXPECT_GT(centre_y("Wrong password. Check it and try again, or ask for a new one by email.", 380),
            one_line);
  // Going back to the short notice must give its first height again, not that of the longer text
  // just wrapped.
  EXPECT_FLOAT_EQ(centre_y("Wrong password.", 380), one_line);
  // Same text, narrower box: the width alone has to cause a new wrapping.
  EXPECT_GT(centre_y("Wrong password.", 80), one_line);
}

// Covers the ways a skin can be named and priced: a DisplayId that wins over the id, a cost with
// an exponent, a cost that is no number and counts as 0, and no cost at all, which means 300.
constexpr const char* kObjects = R"(
  <Object type="0x030E" id="Wizard"><Class>Player</Class><Player/></Object>
  <Object type="0x0C01" id="Dark Wizard Skin"><DisplayId>Dark Wizard</DisplayId><Cost>1e3</Cost></Object>
  <Object type="0x0C02" id="Odd Skin"><Cost>many</Cost></Object>
  <Object type="0x0C03" id="Free Skin"/>
)";

TEST(ConfirmDialog, TextsByKind) {
  MenuBench bench(kObjects);
  MenuState& menu = bench.menu;
  auto title = [&](PendingConfirm asked) {
    menu.pending_confirm = asked;
    return confirm_texts(menu, bench.definitions).title;
  };
  EXPECT_EQ(title(PendingConfirm::buy_char_slot()), "Buy a character slot for 0 gold?");  // no list
  EXPECT_EQ(title(PendingConfirm::delete_char(5)), "Delete this character?");
  EXPECT_EQ(title(PendingConfirm::buy_skin(0x0C01)), "Buy Dark Wizard for 1000 gold?");
  EXPECT_EQ(title(PendingConfirm::buy_skin(0x0C02)), "Buy Odd Skin for 0 gold?");
  EXPECT_EQ(title(PendingConfirm::buy_skin(0x0C03)), "Buy Free Skin for 300 gold?");
  // A type with no definition still gets a usable question, with the price of a skin that names no
  // cost.
  EXPECT_EQ(title(PendingConfirm::buy_skin(0x0C09)), "Buy this skin for 300 gold?");

  menu.char_list.emplace();
  // Character 5 has a class among the objects; type 0x0999 is not there, so character 6 falls back
  // to the plain word.
  for (const auto& [id, type, level] : {std::tuple{5, 0x030E, 20}, std::tuple{6, 0x0999, 3}}) {
    net::CharEntry entry;
    entry.id = id, entry.object_type = static_cast<uint16_t>(type), entry.level = level;
    menu.char_list->chars.push_back(entry);
  }
  menu.char_list->next_char_slot_price = 500;
  menu.char_list->next_char_slot_currency = 1;
  menu.char_list->credits = 42;
  EXPECT_EQ(title(PendingConfirm::delete_char(5)), "Delete Wizard (level 20)?");
  EXPECT_EQ(title(PendingConfirm::delete_char(6)), "Delete character (level 3)?");
  EXPECT_EQ(title(PendingConfirm::delete_char(7)), "Delete this character?");
  // Price and currency both come from the character list, where currency 1 reads as fame. Without
  // a list the same question offered 0 gold.
  EXPECT_EQ(title(PendingConfirm::buy_char_slot()), "Buy a character slot for 500 fame?");
  menu.pending_confirm = PendingConfirm::buy_skin(0x0C01);
  const ConfirmTexts skin = confirm_texts(menu, bench.definitions);
  EXPECT_EQ(skin.body, "You have 42 gold.");
  EXPECT_EQ(skin.confirm_label, "Buy");
  menu.pending_confirm = PendingConfirm::delete_char(5);
  EXPECT_EQ(confirm_texts(menu, bench.definitions).confirm_style, 2);
}

TEST(ConfirmDialog, IsModalAndKeepsItsButtonsAtTheRightEdge) {
  MenuBench bench(kObjects);
  bench.menu.version_label = "v1";
  // Set directly on the state; going through show() afterwards would drop the question again.
  bench.menu.pending_confirm = PendingConfirm::buy_char_slot();
  bench.draw(1000, 720);
  ASSERT_EQ(bench.menu.hit_regions.size(), 2u);  // Back, the fields and the version label are gone
  const MenuHitRegion cancel = bench.menu.hit_regions[0], confirm = bench.menu.hit_regions[1];
  EXPECT_EQ(cancel.action, MenuAction::Cancel);
  EXPECT_EQ(confirm.action, MenuAction::Confirm);
  // 440 wide, 170 high, centred.
  EXPECT_FLOAT_EQ(confirm.x, 280 + 440 - 152);
  EXPECT_FLOAT_EQ(cancel.x, 280 + 440 - 290);
  EXPECT_FLOAT_EQ(confirm.y, 275 + 170 - 62);
  EXPECT_EQ(confirm.w, 128);

  // On a narrow window the panel is the window less 32, and the buttons keep their distance.
  bench.draw(200, 720);
  // 16 + 168 − 76 = 108, and the button is 64 wide, so it ends at 172: the margin of 24 halved to
  // 12, measured from the panel's edge at 184.
  EXPECT_FLOAT_EQ(bench.menu.hit_regions[1].x, 16 + (200 - 32) - 152 * 0.5f);
  EXPECT_FLOAT_EQ(bench.menu.hit_regions[1].w, 128 * 0.5f);
}

}  // namespace
}  // namespace qlm::app
