/*
 * Pins down which links count as descriptors and how the archive's link is made from one.
 */
#include <gtest/gtest.h>

#include "pack_link.h"

namespace {

TEST(ArchiveTwin, ReplacesTheFinalDescriptorExtension) {
  EXPECT_EQ(archive_twin("https://h.example/north.trvo"), "https://h.example/north.zip");
  EXPECT_EQ(archive_twin("https://h.example/a.trvo/north.trvo"),
            "https://h.example/a.trvo/north.zip");
  // Only the last of the two endings is replaced; the first stays as part of the name.
  EXPECT_EQ(archive_twin("north.trvo.trvo"), "north.trvo.zip");
  EXPECT_EQ(archive_twin("https://h.example/north.zip"), "https://h.example/north.zip");
}

TEST(DescriptorLink, EndsInTheLowerCaseExtension) {
  EXPECT_TRUE(is_descriptor_link("https://h.example/north.trvo"));
  EXPECT_TRUE(is_descriptor_link("https://h.example/a.zip/north.trvo"));
  EXPECT_FALSE(is_descriptor_link("https://h.example/north.TRVO"));
  // A query or a slash after the extension means that the link no longer ends in it.
  EXPECT_FALSE(is_descriptor_link("https://h.example/north.trvo?v=2"));
  EXPECT_FALSE(is_descriptor_link("https://h.example/north.trvo/"));
  EXPECT_FALSE(is_descriptor_link("trvo"));
}

}  // namespace
