#include <gtest/gtest.h>

#include "platform/table.h"

TEST(TableText, RoundTripKeepsNumbersAndTextsApart) {
  Table t(3, 2);
  t.set(0, 0, std::string("1"));
  t.set(1, 0, 1.0);
  t.set(2, 0, std::string("Town \xC2\xB6 \"quoted\" #1"));
  t.set(0, 1, 0.25);
  t.set(1, 1, std::string(""));
  t.set(2, 1, -7.0);
  Table back;
  ASSERT_TRUE(table_read(table_write(t), back));
  EXPECT_EQ(back, t);
  EXPECT_TRUE(cell_is_text(back.get(0, 0)));
  EXPECT_TRUE(cell_is_number(back.get(1, 0)));
}

TEST(TableText, EmptyTableKeepsItsWidth) {
  Table back;
  ASSERT_TRUE(table_read(table_write(Table(11, 0)), back));
  EXPECT_EQ(back.width(), 11);
  EXPECT_EQ(back.height(), 0);
}

TEST(TableText, RejectsMalformedTextAndLeavesTargetAlone) {
  const char* bad[] = {
      "",
      "0",
      "not json",
      "{\"width\":2,\"height\":1}",
      "{\"width\":2,\"height\":1,\"cells\":[[1]]}",
      "{\"width\":1,\"height\":2,\"cells\":[[1]]}",
      "{\"width\":1,\"height\":1,\"cells\":[[{\"x\":1}]]}",
      "{\"width\":-1,\"height\":0,\"cells\":[]}",
      "{\"width\":1,\"height\":1,\"cells\":[[1]]",
  };
  for (const char* text : bad) {
    Table t(2, 1);
    t.set(0, 0, std::string("kept"));
    EXPECT_FALSE(table_read(text, t)) << text;
    EXPECT_EQ(t.text(0, 0), "kept") << text;
  }
}

TEST(TableText, CellsOutsideTheTableReadAsZeroAndIgnoreWrites) {
  Table t(2, 2);
  t.set(5, 5, std::string("x"));
  EXPECT_EQ(t.number(5, 5), 0);
  EXPECT_EQ(t.text(-1, 0), "0");
}

TEST(TableText, NumbersAsTextAreShortest) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{3, "3"}, {-1, "-1"}, {0.5, "0.5"}, {2671631, "2671631"}, {359.964, "359.964"}};
  for (auto c : cases) EXPECT_EQ(number_text(c.v), c.text);
}

TEST(MapText, RoundTripAndRejection) {
  KeyValueMap m{{"PIN", std::string("")}, {"tries", 2.0}};
  KeyValueMap back;
  ASSERT_TRUE(map_read(map_write(m), back));
  EXPECT_EQ(back, m);
  EXPECT_FALSE(map_read("[1,2]", back));
  EXPECT_FALSE(map_read("{\"a\":[1]}", back));
}
