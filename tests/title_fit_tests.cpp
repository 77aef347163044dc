// Long map titles are fitted into the title bar once, at a cost that follows what fits.
#include "annotations/notes_button.h"
#include "viewer_fixture.h"

TEST_F(ViewerTest, AVeryLongTitleIsCutWithTwoDotsAndStaysCut) {
  std::string title;
  while (title.size() < 200'000) title += "Harbour district " + std::to_string(title.size()) + " ";
  set_catalogue({title});
  open_row(0);
  std::string shown = bar()->map_title;
  ASSERT_GE(shown.size(), 3u);
  ASSERT_LT(shown.size(), 200u);
  EXPECT_EQ(shown.substr(shown.size() - 2), "..");
  std::string kept = shown.substr(0, shown.size() - 2);
  EXPECT_EQ(title.rfind(kept, 0), 0u);
  double limit = 0.7 * a().world.find<NotesButton>()->x;
  EXPECT_LE(a().r().text_width(bar()->title_font, kept), limit);
  // One more character would not fit.
  EXPECT_GT(a().r().text_width(bar()->title_font, title.substr(0, kept.size() + 1)), limit);
  h.frames(30);
  EXPECT_EQ(bar()->map_title, shown);
}
