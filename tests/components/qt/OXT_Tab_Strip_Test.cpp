// The tab strip model: metrics, rows, hit testing, display area, content placement, accelerators,
// hot tracking and tab shifting, page-order helpers.

#include "components/OXT_Tab_Strip.h"

#include <gtest/gtest.h>

namespace qrn {
namespace {

// Builds one measure per text width, all with the same icon flag.
std::vector<TTab_Measure> Widths(std::initializer_list<int> widths, bool icons = false) {
  std::vector<TTab_Measure> v;
  for (int w : widths) v.push_back({w, icons});
  return v;
}

// After the measures come the text height, the icon size, the selected index, the client width and
// height, and the options. A text height of 13 makes tabs 20 high, each its text width plus 12,
// laid edge to edge from (2, 2): 2..44, 44..96, 96..158 before tab 1 is raised; the band edge is
// their bottom, 22.
TEST(OXTTabStrip, TopTabsMetricsAndRaisedSelection) {
  TTab_Strip_Layout l;
  l.Layout(Widths({30, 40, 50}), 13, 0, 0, 1, 300, 200, {});
  EXPECT_EQ(l.Tab_Height(), 20);
  EXPECT_EQ(l.Row_Count(), 1);
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{2, 2, 44, 22}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{42, 0, 98, 23}));  // raised: 2 wider each side, 2 up, 1 into the page
  EXPECT_EQ(l.Tab_Rect(2), (TTab_Rect{96, 2, 158, 22}));
  EXPECT_EQ(l.Tab_Rect(3), TTab_Rect{});
  EXPECT_EQ(l.Band_Edge(), 22);
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{4, 24, 296, 196}));
}

TEST(OXTTabStrip, HitTesting) {
  TTab_Strip_Layout l;
  l.Layout(Widths({30, 40, 50}), 13, 0, 0, 1, 300, 200, {});
  struct Case {
    int x, y, expected;
  };
  // Right and bottom edges are exclusive. Raised tab 1 wins where it overlaps a neighbour (x
  // 42..44 and 96..98) and answers from y 0 to 22, while unraised tabs answer only from 2 to 21.
  for (const Case& c : {Case{10, 10, 0}, Case{43, 10, 1}, Case{97, 10, 1}, Case{98, 10, 2}, Case{157, 21, 2},
                        Case{158, 10, -1}, Case{1, 10, -1}, Case{10, 1, -1}, Case{50, 0, 1}, Case{50, 22, 1},
                        Case{50, 23, -1}, Case{10, 22, -1}, Case{150, 100, -1}})
    EXPECT_EQ(l.Hit_Test(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(OXTTabStrip, ButtonsHaveGapsAndNoRaising) {
  TTab_Strip_Options o;
  o.buttons = true;
  TTab_Strip_Layout l;
  l.Layout(Widths({30, 40}), 13, 0, 0, 0, 300, 200, o);
  // Buttons start at (0, 0) and stand 3 apart, and tab 0 is not raised though it is selected. The
  // page starts 3 below them, and each drawing rect is its button less 2 on every side.
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{0, 0, 42, 20}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{45, 0, 97, 20}));
  EXPECT_EQ(l.Hit_Test(43, 5), -1);  // between two buttons
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{0, 23, 300, 200}));
  EXPECT_EQ(l.Draw_Rect(0), (TTab_Rect{2, 2, 40, 18}));
  EXPECT_EQ(l.Draw_Rect(1), (TTab_Rect{47, 2, 95, 18}));
}

TEST(OXTTabStrip, IconsAndFixedSizes) {
  TTab_Strip_Layout l;
  l.Layout({{30, true}, {30, false}}, 13, 16, 16, -1, 300, 200, {});
  // A 16-high icon makes the height 16 + 7 instead of 13 + 7, and an icon tab adds 16 + 6 to the
  // usual 12; tab 1 has no icon and stays 42.
  EXPECT_EQ(l.Tab_Height(), 23);
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{2, 2, 2 + 30 + 12 + 16 + 6, 25}));
  EXPECT_EQ(l.Tab_Rect(1).Width(), 42);
  TTab_Strip_Options o;
  o.tab_width = 50;
  o.tab_height = 30;
  l.Layout({{30, true}, {90, false}}, 13, 16, 16, -1, 300, 200, o);
  // Fixed sizes override the measures, so 90 of text still gets a 50-wide tab, and with selection
  // -1 no tab is raised.
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{2, 2, 52, 32}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{52, 2, 102, 32}));
  EXPECT_EQ(l.Selected(), -1);
}

TEST(OXTTabStrip, MultiLineKeepsTheSelectedRowNextToThePage) {
  TTab_Strip_Options o;
  o.multi_line = true;
  TTab_Strip_Layout l;
  // In 100 pixels only two 42-wide tabs fit per row; a third would end at 128.
  l.Layout(Widths({30, 30, 30, 30}), 13, 0, 0, 2, 100, 200, o);
  ASSERT_EQ(l.Row_Count(), 2);
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{2, 2, 44, 22}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{44, 2, 86, 22}));
  EXPECT_EQ(l.Tab_Rect(2), (TTab_Rect{0, 20, 46, 43}));  // row 2 lies next to the page, raised
  EXPECT_EQ(l.Tab_Rect(3), (TTab_Rect{44, 22, 86, 42}));
  // Row 2 sits at y 22..42 beside the page, and row 1 lies 20 above it, so the page starts at 44;
  // selecting tab 0 then swaps the rows.
  EXPECT_EQ(l.Display_Rect().Top, 44);
  l.Layout(Widths({30, 30, 30, 30}), 13, 0, 0, 0, 100, 200, o);
  EXPECT_EQ(l.Tab_Rect(3), (TTab_Rect{44, 2, 86, 22}));
  EXPECT_EQ(l.Tab_Rect(1).Top, 22);
  EXPECT_EQ(l.Tab_Rect(0).Top, 20);
  // Without MultiLine the row runs past the edge.
  l.Layout(Widths({30, 30, 30, 30}), 13, 0, 0, 0, 100, 200, {});
  EXPECT_EQ(l.Row_Count(), 1);
  EXPECT_EQ(l.Tab_Rect(3), (TTab_Rect{128, 2, 170, 22}));
}

TEST(OXTTabStrip, BottomAndVerticalPlacement) {
  TTab_Strip_Options o;
  o.position = tpBottomRight;
  TTab_Strip_Layout l;
  l.Layout(Widths({30, 40}), 13, 0, 0, 0, 300, 200, o);
  // Bottom tabs hang from y 198 upward, 20 high. The raised one reaches 1 further up and 2 down,
  // and the page ends 2 above the band.
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{0, 177, 46, 200}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{44, 178, 96, 198}));
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{4, 4, 296, 176}));
  EXPECT_EQ(l.Draw_Rect(1), (TTab_Rect{46, 176, 94, 194}));  // frame off, then up by 2
  o.position = tpTopLeft;
  o.vertical = true;
  l.Layout(Widths({30, 40}), 13, 0, 0, 1, 300, 200, o);
  // Vertical tabs swap the axes: they are 20 wide and 42 or 52 long. The page lies beside them
  // from x 24, or up to x 276 when they sit on the right.
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{2, 2, 22, 44}));
  EXPECT_EQ(l.Tab_Rect(1), (TTab_Rect{0, 42, 23, 98}));
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{24, 4, 296, 196}));
  EXPECT_EQ(l.Draw_Rect(0), (TTab_Rect{5, 4, 23, 42}));
  o.position = tpBottomRight;
  l.Layout(Widths({30, 40}), 13, 0, 0, 1, 300, 200, o);
  EXPECT_EQ(l.Tab_Rect(0), (TTab_Rect{278, 2, 298, 44}));
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{4, 4, 276, 196}));
}

TEST(OXTTabStrip, DrawRectOfTopTabs) {
  TTab_Strip_Layout l;
  l.Layout(Widths({30, 40}), 13, 0, 0, 1, 300, 200, {});
  EXPECT_EQ(l.Draw_Rect(0), (TTab_Rect{4, 5, 42, 23}));   // frame off, then down by 1
  EXPECT_EQ(l.Draw_Rect(1), (TTab_Rect{46, 5, 94, 25}));  // the same from its unraised outline, 2 further into the page
}

TEST(OXTTabStrip, HiddenTabsGiveTheWholeClientArea) {
  TTab_Strip_Options o;
  o.show_tabs = false;
  TTab_Strip_Layout l;
  l.Layout(Widths({30}), 13, 0, 0, 0, 300, 200, o);
  // Without tabs the page starts at y -2, above the client area, and no point hits a tab.
  EXPECT_EQ(l.Display_Rect(), (TTab_Rect{0, -2, 300, 200}));
  EXPECT_EQ(l.Hit_Test(10, 10), -1);
}

TEST(OXTTabStrip, ContentPlacement) {
  const TTab_Rect r{10, 20, 70, 40};
  struct Case {
    bool selected, vertical, icon;
    int icon_x, icon_y;
    TTab_Rect text;
    int shift, sel;
  };
  // Each expected sum spells out its parts. The text starts 5 in from the left or top, 1 more when
  // selected. An icon goes 3 past that, centred across the tab less half of 16, 1 lower when
  // unselected and 1 higher when selected, plus 4. The text then follows the icon.
  const Case cases[] = {
      {false, false, false, 0, 0, {15, 20, 70, 40}, 0, 0},
      {true, false, false, 0, 0, {16, 20, 70, 40}, 0, 1},
      {false, false, true, 15 + 3, 20 + 10 - 8 + 1 + 4, {36, 20, 70, 40}, 1, 0},
      {true, false, true, 16 + 3, 20 + 10 - 8 - 1 + 4, {37, 20, 70, 40}, -1, 1},
      {false, true, false, 0, 0, {10, 25, 70, 40}, 0, 0},
      {false, true, true, 10 + 30 - 8 + 1 + 3, 25 + 4, {10, 46, 70, 40}, 0, 1},
      {true, true, true, 10 + 30 - 8 - 1 + 3, 26 + 4, {10, 47, 70, 40}, 1, -1},
  };
  for (const Case& c : cases) {
    const TTab_Content t = Tab_Content_Layout(r, c.selected, c.vertical, c.icon, 16, 16, 3, 4);
    SCOPED_TRACE(testing::Message() << c.selected << c.vertical << c.icon);
    EXPECT_EQ(t.has_icon, c.icon);
    if (c.icon) {
      EXPECT_EQ(t.icon_x, c.icon_x);
      EXPECT_EQ(t.icon_y, c.icon_y);
    }
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.shift, c.shift);
    EXPECT_EQ(t.sel, c.sel);
  }
}

TEST(OXTTabStrip, AcceleratorsAndCaptions) {
  // A doubled ampersand is a literal one, and a trailing one marks nothing. The accelerator is the
  // character after the first single ampersand, and matching ignores case.
  EXPECT_EQ(Accelerator_Char(QStringLiteral("&Datei")), QLatin1Char('D'));
  EXPECT_EQ(Accelerator_Char(QStringLiteral("A&&B")), QChar());
  EXPECT_EQ(Accelerator_Char(QStringLiteral("A&&B&c")), QLatin1Char('c'));
  EXPECT_EQ(Accelerator_Char(QStringLiteral("Ende&")), QChar());
  EXPECT_TRUE(Is_Accelerator(QLatin1Char('d'), QStringLiteral("&Datei")));
  EXPECT_TRUE(Is_Accelerator(QLatin1Char('C'), QStringLiteral("a&&b&c")));
  EXPECT_FALSE(Is_Accelerator(QLatin1Char('a'), QStringLiteral("a&&b&c")));
  EXPECT_FALSE(Is_Accelerator(QChar(), QStringLiteral("Datei")));
  EXPECT_EQ(Trim_Caption(QStringLiteral(" \t Axial\r\n")), QStringLiteral("Axial"));
  EXPECT_EQ(Strip_Accelerators(QStringLiteral("&Ja && &Nein&")), QStringLiteral("Ja & Nein"));
}

TEST(OXTTabStrip, HotTrackingAndShifting) {
  TTab_Tracker t;
  // Set_Hot returns true only when the hot tab changes.
  EXPECT_FALSE(t.Set_Hot(-1));
  EXPECT_TRUE(t.Set_Hot(2));
  EXPECT_FALSE(t.Set_Hot(2));
  t.Press(1);  // the hot tab is not the selected one: no source
  EXPECT_EQ(t.Source(), -1);
  EXPECT_EQ(t.Cursor(true), TTab_Tracker::cDefault);
  t.Press(2);
  EXPECT_EQ(t.Source(), 2);
  EXPECT_EQ(t.Cursor(true), TTab_Tracker::cDefault);
  t.Set_Hot(-1);
  EXPECT_EQ(t.Cursor(true), TTab_Tracker::cNo);
  t.Set_Hot(0);
  // While a source is held, the cursor is the default over the source, no off every tab, and drag
  // over another tab. Release then yields the (source, target) pair.
  EXPECT_EQ(t.Cursor(true), TTab_Tracker::cDrag);
  EXPECT_EQ(t.Cursor(false), TTab_Tracker::cDefault);
  EXPECT_EQ(t.Release(), std::make_optional(std::make_pair(2, 0)));
  // The source is gone after the release: a later release over another tab moves nothing.
  EXPECT_EQ(t.Source(), -1);
  t.Set_Hot(1);
  EXPECT_EQ(t.Release(), std::nullopt);
  // Release over the source itself moves nothing.
  t.Press(1);
  EXPECT_EQ(t.Release(), std::nullopt);
}

TEST(OXTTabStrip, NextPosition) {
  const std::vector<bool> usable{true, false, true, true};
  auto u = [&](int i) { return bool(usable[size_t(i)]); };
  // Unusable entries are skipped with wrap-around. From 0 forward, 1 is skipped, giving 2; from 3
  // forward it wraps to 0. A start of -1 gives the first or last usable entry, and the start
  // itself is never returned.
  EXPECT_EQ(Next_Position(4, 0, true, u), 2);
  EXPECT_EQ(Next_Position(4, 3, true, u), 0);
  EXPECT_EQ(Next_Position(4, 2, false, u), 0);
  EXPECT_EQ(Next_Position(4, 0, false, u), 3);
  EXPECT_EQ(Next_Position(4, -1, true, u), 0);
  EXPECT_EQ(Next_Position(4, -1, false, u), 3);
  EXPECT_EQ(Next_Position(0, -1, true, u), -1);
  const std::vector<bool> only_start{false, true, false};
  EXPECT_EQ(Next_Position(3, 1, true, [&](int i) { return bool(only_start[size_t(i)]); }), -1);
  EXPECT_EQ(Next_Position(3, -1, true, [&](int i) { return bool(only_start[size_t(i)]); }), 1);
}

// Positions come back in ascending key order, with ties going by the second list's value. The -1
// keys at positions 1 and 3 have values 2 and 1, so 3 leads; then come the 5 keys at position 2
// (value 0) and position 0 (value 3).
TEST(OXTTabStrip, DockOrderIsStable) {
  // Distinct static indexes: ascending.
  EXPECT_EQ(Dock_Order({1, 2, 0}, {1, 2, 0}), (std::vector<int>{2, 0, 1}));
  // All equal (the default -1): the original order.
  EXPECT_EQ(Dock_Order({-1, -1, -1}, {0, 2, 1}), (std::vector<int>{0, 2, 1}));
  // Mixed: equal keys keep their original order.
  EXPECT_EQ(Dock_Order({5, -1, 5, -1}, {3, 2, 0, 1}), (std::vector<int>{3, 1, 2, 0}));
}

}  // namespace
}  // namespace qrn
