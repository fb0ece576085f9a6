// The table of record fields: every row lies inside its place, no two
// fields share bytes or a flag bit unless one is a part of the other, and
// each sub-record kind is found by its type.
#include "host/record_fields.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/layout.h"

namespace cssfilter::host {
namespace {

// The group a row belongs to, followed to its head (parts of parts count
// as parts of the head).
RecordFieldId headOf(const FieldRow& row) {
  RecordFieldId id = row.id;
  while (fieldRow(id).group != id) id = fieldRow(id).group;
  return id;
}

bool overlap(const FieldRow& a, const FieldRow& b) {
  if (a.offset + a.width <= b.offset || b.offset + b.width <= a.offset) return false;
  // Fields of one word are apart when their bits are.
  return a.bits == 0 || b.bits == 0 || (a.bits & b.bits) != 0;
}

TEST(RecordFields, RowsLieInsideTheirPlace) {
  for (const FieldRow& row : kRecordFields) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(fieldRow(row.id).key, row.key);
    switch (row.place) {
      case FieldPlace::Fixed: EXPECT_LE(row.offset + row.width, record::kFixedSize); break;
      case FieldPlace::Cell: EXPECT_LE(row.offset + row.width, cell::kSize); break;
      case FieldPlace::SubRecord: EXPECT_EQ(row.width, 0u); break;
    }
    if (row.place != FieldPlace::SubRecord) {
      EXPECT_GT(row.width, 0u);
    }
    EXPECT_EQ(row.word == FlagWord::None, row.flag == 0);
  }
}

TEST(RecordFields, FieldsShareNeitherBytesNorFlagBitsUnlessOneIsPartOfTheOther) {
  for (const FieldRow& a : kRecordFields) {
    for (const FieldRow& b : kRecordFields) {
      if (indexOf(a.id) >= indexOf(b.id) || a.place != b.place) continue;
      SCOPED_TRACE(std::string(a.key) + " and " + b.key);
      const bool oneGroup = headOf(a) == headOf(b);
      if (a.place == FieldPlace::SubRecord) {
        EXPECT_NE(a.offset, b.offset);
      } else if (!oneGroup) {
        EXPECT_FALSE(overlap(a, b));
      }
      // A flag bit is one field's: its head's, which a part may share.
      if (a.word != FlagWord::None && a.word == b.word && (a.flag & b.flag) != 0) {
        EXPECT_TRUE(oneGroup && a.flag == fieldRow(headOf(a)).flag && b.flag == fieldRow(headOf(b)).flag);
      }
    }
  }
}

TEST(RecordFields, SubRecordKindsAreFoundByType) {
  for (const FieldRow& row : kRecordFields) {
    if (row.place != FieldPlace::SubRecord) continue;
    ASSERT_NE(subRecordRow(row.offset), nullptr) << row.key;
    EXPECT_EQ(subRecordRow(row.offset)->id, row.id);
  }
  for (std::uint32_t type : {0u, 4u, 7u, 10u, 22u, 0xFFFFFFFFu}) EXPECT_EQ(subRecordRow(type), nullptr) << type;
  EXPECT_STREQ(subRecordRow(subrecord::Margin)->key, "margin");
}

}  // namespace
}  // namespace cssfilter::host
