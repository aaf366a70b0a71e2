// The body of a command packet, and a command record on its own, with every parameter read in
// each way that a receiver may read it.
#include <vidpack/streaming/MZVCmd.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

namespace {

void ReadAll(const TZVCmd& cmd) {
  for (const TZVCmdParamItem& param : cmd.Params()) {
    (void)param.AsString();
    (void)param.AsInteger();
    (void)param.AsFloat();
    (void)param.AsBoolean();
    uint8_t buffer[16];
    if (param.ReadValue(buffer) > static_cast<int>(sizeof buffer)) __builtin_trap();
  }
  (void)cmd.GetAsStringSafe("GUIDUser");
  (void)cmd.GetAsIntegerSafe("GUIDCount", 0);
  (void)cmd.GetAsBooleanSafe("Value", false);
  // What was read is sent on again by a relay.
  if (cmd.Cmd().empty()) return;
  TZVCmdPayloadReader again(MakeCmdPayload(cmd));
  if (!again.Next()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TByteView bytes(data, size);
  TZVCmdPayloadReader reader(bytes);
  for (size_t count = 0; count <= size; ++count) {
    const auto cmd = reader.Next();
    if (!cmd) break;
    ReadAll(*cmd);
  }

  TMemoryStream stream(bytes);
  TZVCmd cmd;
  cmd.LoadFromStream(stream);
  ReadAll(cmd);
  return 0;
}
