// The state of one QM_Import call and the assembly of its result block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "css/stylesheet.h"
#include "filter/host_blocks.h"
#include "platform/win32.h"

namespace cssfilter {

class ImportContext {
 public:
  // The six QM_Import arguments; only the text and the result pointer are
  // ever consulted.
  ImportContext(void* reserved1, void* reserved2, const void* cssText, void* result,
                void* reserved5, void* reserved6);
  // Frees the output block unless it was handed to the caller.
  ~ImportContext();
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;

  void* reserved1;
  void* reserved2;
  const void* cssText;
  void* result;  // address of an HGLOBAL
  void* reserved5;
  void* reserved6;

  HGLOBAL output = nullptr;
  void* outputLocked = nullptr;
};

// The whole import: decode, parse, one record per distinct selector text,
// header, hand-over.  Throws FilterError codes.
void runImport(ImportContext& context);

}  // namespace cssfilter
