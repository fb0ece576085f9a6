/*
 * Imports CSS text, reads the resulting block back into records and compares their textual dump
 * with the expected one, so that a test can be a table of CSS and dump pairs.
 */
#include "support/import_run.h"

#include <gtest/gtest.h>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace cssfilter::testing {

StyleBlockView importStyleText(const void* text) {
  HGLOBAL handle = nullptr;
  const int status = QM_Import(nullptr, nullptr, text, &handle, nullptr, nullptr);
  EXPECT_EQ(0, status);
  // EXPECT_EQ does not end the function, so a failed import has to return here before the handle
  // is read.
  if (status != 0) return {};
  StyleBlockView view = readStyleBlock(handle);
  GlobalFree(handle);
  for (const std::string& problem : view.problems) ADD_FAILURE() << problem;
  return view;
}

std::uint64_t fnv1a(const void* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // The xor comes before the multiplication, as FNV-1a demands; empty data yields the starting
  // value.
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

std::string blockDump(const StyleBlockView& view) {
  std::string out;
  for (const StyleRecordView& record : view.records) {
    if (!out.empty()) out += ' ';
    out += record.asciiName() + " {" + dumpRecord(record) + "}";
  }
  return out;
}

void expectRecords(std::initializer_list<ImportCase> cases) {
  for (const ImportCase& c : cases) {
    EXPECT_EQ(c.records, blockDump(importStyleText(c.css))) << c.css;
  }
}

}  // namespace cssfilter::testing
